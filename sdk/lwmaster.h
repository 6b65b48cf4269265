/* The records of the "MasterHandler" and "MasterInterface" classes. */
#ifndef TESSARUNE_SDK_LWMASTER_H
#define TESSARUNE_SDK_LWMASTER_H

#include "lwio.h"
#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWMASTER_HCLASS "MasterHandler"
#define LWMASTER_ICLASS "MasterInterface"
#define LWMASTER_VERSION 4

/* Functions of an instance, filled by the server at activation. A null slot
 * means the host skips that step. */
typedef struct st_LWInstanceFuncs {
    void *priv; /* the host's; handed to `create` */
    /* Makes a new instance; may set `*err` to report failure. */
    LWInstance (*create)(void *priv, void *context, LWError *err);
    void (*destroy)(LWInstance inst);
    /* Makes `to` a copy of `from`. */
    LWError (*copy)(LWInstance to, LWInstance from);
    LWError (*load)(LWInstance inst, const LWLoadState *state);
    LWError (*save)(LWInstance inst, const LWSaveState *state);
    /* One line describing the instance in the host's lists. */
    const char *(*descln)(LWInstance inst);
} LWInstanceFuncs;

/* How an instance takes part in item renumbering. The host numbers items by
 * their place (objects among objects, bones by object and place, lights,
 * cameras), so deleting an item renumbers the items after it. Filled by the
 * server at activation; a null slot: the host skips that step (an instance
 * without `changeID` goes on holding the old IDs). */
typedef struct st_LWItemFuncs {
    /* The IDs of the items the instance refers to, each once, as an array
     * ended by a null ID (just the null ID when it refers to none). Called by
     * the host whenever it needs to know which items an instance uses. The
     * array belongs to the instance and stays valid until the next `useItems`
     * on the same instance or the instance's destruction; the host copies
     * what it keeps. A null answer counts as none. */
    const LWItemID *(*useItems)(LWInstance inst);
    /* Called by the host on every instance after an edit changed item IDs
     * (a deletion, and the renumbering that follows it). `idList` holds pairs
     * (old ID, new ID) ended by a null old ID; a null new ID means the item
     * is gone. All pairs apply at once, to the IDs as they were before the
     * call: A->B with B->C moves A to B, not on to C, and A->B with B->A
     * swaps them. Where an old ID stands in two pairs the first counts; IDs
     * not listed stay. The list is the host's, read during the call only; a
     * null or empty list changes nothing. */
    void (*changeID)(LWInstance inst, const LWItemID *idList);
} LWItemFuncs;

/* What the host passes to a master's event function. */
typedef struct st_LWMasterAccess {
    int eventCode;
    void *eventData;
    void *data;
    int (*evaluate)(void *data, const char *command);
} LWMasterAccess;

/* `LWMasterHandler.type` values. */
enum { LWMAST_SCENE = 0, LWMAST_OPTIONS = 1, LWMAST_LAYOUT = 4 };

typedef struct st_LWMasterHandler {
    LWInstanceFuncs *inst; /* may be null */
    LWItemFuncs *item;     /* may be null */
    int type;
    double (*event)(LWInstance inst, const LWMasterAccess *access);
    unsigned int (*flags)(LWInstance inst);
} LWMasterHandler;

/* The record of an interface server. */
typedef struct st_LWInterface {
    LWInstance inst;                     /* the instance the interface edits; the host's */
    void *panel;                         /* a host-built panel; null when the server has its own */
    LWError (*options)(LWInstance inst); /* opens the server's own window */
    LWError (*command)(LWInstance inst, const char *command);
} LWInterface;

#ifdef __cplusplus
}
#endif

#endif
