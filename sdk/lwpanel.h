/* "LWPanelServices": panels, their controls, drawing onto panels and the
 * display metrics. */
#ifndef TESSARUNE_SDK_LWPANEL_H
#define TESSARUNE_SDK_LWPANEL_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWPANELFUNCS_GLOBAL "LWPanelServices"

/* Value type codes, used both in `LWValue.type` and in `LWPanControlDesc.type`. */
enum {
    LWT_NULL = 0,
    LWT_STRING = 1,  /* a text field; desc width in characters */
    LWT_INTEGER = 2, /* an integer field */
    LWT_BOOLEAN = 8, /* a check box */
    LWT_AREA = 19    /* an area or button; desc width and height in pixels */
};

/* A value passed to or from a control. */
typedef struct st_LWValString {
    int type; /* LWT_STRING */
    char *buf;
    int bufLen;
} LWValString;

typedef struct st_LWValInt {
    int type; /* LWT_INTEGER */
    int value;
    void *ptr; /* pointer-valued settings: callbacks, user data */
} LWValInt;

typedef union un_LWValue {
    int type;
    LWValString str;
    LWValInt intv;
} LWValue;

/* What `addControl` needs to size a control. */
typedef struct st_LWPanControlDesc {
    int type;   /* LWT_... */
    int width;  /* characters for LWT_STRING, pixels for LWT_AREA */
    int height; /* pixels for LWT_AREA */
} LWPanControlDesc;

/* Control settings, the tags of `LWControl.get` and `set`. */
enum {
    CTL_X = 0,
    CTL_Y = 1,
    CTL_W = 2, /* label plus active part */
    CTL_H = 3,
    CTL_VALUE = 4,
    CTL_HOTX = 5, /* the active part: field, box, check box or swatch area */
    CTL_HOTY = 6,
    CTL_HOTW = 7,
    CTL_HOTH = 8,
    CTL_LABEL = 9,
    CTL_EVENT = 14,   /* LWCtlEventFunc, in `intv.ptr` */
    CTL_USERDATA = 16 /* in `intv.ptr`; handed to the event callback */
};

typedef struct st_LWControl LWControl;

/* Called after the user changed or pressed a control. */
typedef void LWCtlEventFunc(LWControl *control, void *userData);

struct st_LWControl {
    void (*draw)(LWControl *control, int drawMode);
    void (*get)(LWControl *control, int tag, LWValue *value);
    void (*set)(LWControl *control, int tag, LWValue *value);
    void *priv; /* the host's */
};

/* Panel settings, the tags of `LWPanelFuncs.get` and `set`. Geometry passes
 * a pointer to int; user data and callbacks pass the pointer itself. */
enum {
    PAN_X = 0,
    PAN_Y = 1,
    PAN_W = 2,
    PAN_H = 3,
    PAN_TITLE = 6,
    PAN_USERDRAW = 7,     /* LWPanDrawFunc */
    PAN_USERACTIVATE = 8, /* LWPanHookFunc: the panel became the active window */
    PAN_USEROPEN = 9,     /* LWPanHookFunc: the panel is shown */
    PAN_USERCLOSE = 10,   /* LWPanHookFunc: the panel was closed */
    PAN_USERDATA = 12,    /* handed to every panel callback */
    PAN_USERKEYS = 13,    /* LWPanKeyFunc: key down */
    PAN_MOUSEBUTTON = 15, /* LWPanMouseFunc: a button went down or up */
    PAN_MOUSEMOVE = 16,   /* LWPanMouseFunc: the pointer moved */
    PAN_USERKEYUPS = 21   /* LWPanKeyFunc: key up */
};

typedef void LWPanDrawFunc(LWPanelID panel, void *userData, int drawMode);
typedef void LWPanHookFunc(LWPanelID panel, void *userData);
typedef void LWPanKeyFunc(LWPanelID panel, void *userData, uint32_t keyCode);
typedef void LWPanMouseFunc(LWPanelID panel, void *userData, int qualifiers, int x, int y);

/* Bit of a mouse callback's qualifier word: the button is held. */
#define MOUSE_HELD 0x80

/* Key codes of the modifier keys. */
enum { LWK_SHIFT = 4192, LWK_CTRL = 4193, LWK_ALT = 4194 };

/* Flags of `open`. */
enum {
    PANF_BLOCKING = 1,  /* `open` returns only when the panel is closed */
    PANF_MOUSETRAP = 64 /* the panel receives raw mouse events */
};

/* Modes of `draw` and of the draw callback. */
enum { DR_RENDER = 0, DR_GHOST = 1, DR_ERASE = 2, DR_REFRESH = 3 };

typedef struct st_LWDisplayMetrics {
    int width, height; /* the display, pixels */
    int pixX, pixY;
    int maxColors, depth;
    int textHeight; /* height of a line of panel text, pixels */
    int textAscent;
} LWDisplayMetrics;

/* Drawing onto a panel, in panel coordinates; colours are the host's colour
 * indices. */
typedef struct st_LWDrawFuncs {
    void (*drawPixel)(LWPanelID panel, int color, int x, int y);
    void (*drawRGBPixel)(LWPanelID panel, int r, int g, int b, int x, int y);
    void (*drawLine)(LWPanelID panel, int color, int x1, int y1, int x2, int y2);
    void (*drawBox)(LWPanelID panel, int color, int x, int y, int w, int h);
    void (*drawRGBBox)(LWPanelID panel, int r, int g, int b, int x, int y, int w, int h);
    void (*drawBorder)(LWPanelID panel, int indent, int x, int y, int w, int h);
    /* Width in pixels of `text` in the panel font; `panel` may be null. */
    int (*textWidth)(LWPanelID panel, const char *text);
    void (*drawText)(LWPanelID panel, const char *text, int color, int x, int y);
    const LWDisplayMetrics *(*dispMetrics)(void);
} LWDrawFuncs;

typedef struct st_LWPanelFuncs {
    /* A new, closed panel; `panelFuncs` is this record. */
    LWPanelID (*create)(const char *title, void *panelFuncs);
    void (*destroy)(LWPanelID panel);
    /* Shows the panel; returns at once unless PANF_BLOCKING is given. */
    int (*open)(LWPanelID panel, int flags);
    int (*handle)(LWPanelID panel, int flags);
    void (*draw)(LWPanelID panel, int drawMode);
    void (*close)(LWPanelID panel);
    void (*get)(LWPanelID panel, int tag, void *value);
    void (*set)(LWPanelID panel, int tag, void *value);
    /* `typeName` is "EditControl", "ButtonControl", "NumControl",
     * "AreaControl" or "BoolControl". */
    LWControl *(*addControl)(LWPanelID panel, const char *typeName, LWPanControlDesc *desc, const char *label);
    LWControl *(*nextControl)(LWPanelID panel, LWControl *control);
    LWDrawFuncs *drawFuncs;
    void *user_data;
    void *globalFun;
} LWPanelFuncs;

#ifdef __cplusplus
}
#endif

#endif
