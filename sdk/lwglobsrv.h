/* Layout's global services other than panels and rasters, each obtained by
 * name through `GlobalFunc`. */
#ifndef TESSARUNE_SDK_LWGLOBSRV_H
#define TESSARUNE_SDK_LWGLOBSRV_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* "Directory Info": the host's directory of a kind ("Content", ...), or
 * null when it has none. */
#define LWDIRINFOFUNC_GLOBAL "Directory Info"
typedef const char *LWDirInfoFunc(const char *directoryType);

/* "File Request 2": an activation function, called with
 * LWFILEREQ_VERSION and a request record. */
#define LWFILEREQFUNC_GLOBAL "File Request 2"
#define LWFILEREQ_VERSION 3
enum { FREQ_LOAD = 1, FREQ_SAVE = 2, FREQ_DIRECTORY = 3, FREQ_MULTILOAD = 4 };

typedef struct st_LWFileReqLocal {
    int reqType; /* FREQ_... */
    int result;  /* set by the host: > 0 when a file was chosen */
    const char *title;
    const char *fileType;  /* a host file type name, or null */
    char *path;            /* in: initial directory; out: chosen directory */
    char *baseName;        /* in: pattern or initial name; out: chosen base name */
    char *fullName;        /* out: chosen full name */
    int bufLen;            /* size of each of the three buffers */
    int (*pickName)(void); /* multi-selection callback; null otherwise */
} LWFileReqLocal;

typedef int LWFileActivateFunc(int version, LWFileReqLocal *request);

/* "LW Interface Info 7": the state of Layout's user interface. Fetch it anew
 * at each use: its `selItems` describes the moment of the request. */
#define LWINTERFACEINFO_GLOBAL "LW Interface Info 7"

/* Bits of the word that `itemFlags` answers. */
enum {
    LWITEMF_ACTIVE = 1,
    LWITEMF_UNAFFECT_BY_IK = 2,
    LWITEMF_FULLTIME_IK = 4,
    LWITEMF_LOCKED = 8 /* the item is locked in Layout */
};

typedef struct st_LWInterfaceInfo {
    double curTime;
    const LWItemID *selItems; /* the selected items in selection order, null-terminated */
    uint32_t (*itemFlags)(LWItemID item);
    /* Where the item sits in the Schematic view. */
    void (*schemaPos)(LWItemID item, double *x, double *y);
} LWInterfaceInfo;

/* "LW Item Info 5": the scene's items. */
#define LWITEMINFO_GLOBAL "LW Item Info 5"
typedef struct st_LWItemInfo {
    /* The first item of a type (LWI_...), among the children of `parent`
     * unless that is null; null when there is none. */
    LWItemID (*first)(int itemType, LWItemID parent);
    LWItemID (*next)(LWItemID item); /* the next item of the same type, or null */
    LWItemID (*firstChild)(LWItemID parent);
    LWItemID (*nextChild)(LWItemID parent, LWItemID prevChild);
    LWItemID (*parent)(LWItemID item);
    const char *(*name)(LWItemID item); /* null for an ID that names no item */
    int (*type)(LWItemID item);         /* LWI_..., or -1 for an unknown ID */
} LWItemInfo;

/* "Info Messages 2": the host's message window. */
#define LWMESSAGEFUNCS_GLOBAL "Info Messages 2"
typedef struct st_LWMessageFuncs {
    void (*info)(const char *text, const char *secondText);
    void (*error)(const char *text, const char *secondText);
    void (*warning)(const char *text, const char *secondText);
} LWMessageFuncs;

/* "LW Object Info 7" and its successor "LW Object Info 8" share this table. */
#define LWOBJECTINFO_GLOBAL "LW Object Info 7"
#define LWOBJECTINFO_GLOBAL_NEXT "LW Object Info 8"
typedef struct st_LWObjectInfo {
    const char *(*filename)(LWItemID object);
    int (*numPoints)(LWItemID object); /* 0 for an object without points (a null) */
    int (*numPolygons)(LWItemID object);
} LWObjectInfo;

/* "LW Command Interface": runs one Layout command line; returns nonzero when
 * the host took the command. */
#define LWCOMMANDINTERFACE_GLOBAL "LW Command Interface"
typedef int LWCommandFunc(const char *command);

/* "Color Picker": an activation function, called with LWCOLORPICK_VERSION. */
#define LWCOLORACTIVATEFUNC_GLOBAL "Color Picker"
#define LWCOLORPICK_VERSION 4
typedef void LWHotColorFunc(void *data, float red, float green, float blue);
typedef struct st_LWColorPickLocal {
    int result; /* set by the host: 1 when a colour was chosen */
    const char *title;
    float red, green, blue;  /* in and out, each 0..1 */
    void *data;              /* handed to `hotFunc` */
    LWHotColorFunc *hotFunc; /* called while the user picks; may be null */
} LWColorPickLocal;
typedef int LWColorActivateFunc(int version, LWColorPickLocal *request);

#ifdef __cplusplus
}
#endif

#endif
