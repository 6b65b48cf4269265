/* The module descriptor, server records and the global function: everything
 * the host needs to find a module's servers and everything a server needs to
 * reach the host's services. */
#ifndef TESSARUNE_SDK_LWMODULE_H
#define TESSARUNE_SDK_LWMODULE_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Looks a global service up by name. Returns null when the host has none of
 * that name. */
typedef void *GlobalFunc(const char *serviceName, int useCode);

/* Use codes of `GlobalFunc`. */
enum {
    GFUSE_TRANSIENT = 0, /* valid for the current call only */
    GFUSE_ACQUIRE = 1,   /* kept until released */
    GFUSE_RELEASE = 2
};

/* Activation of one server. `local` is the class's own record, filled by the
 * server. */
typedef int ActivateFunc(int version, GlobalFunc *global, void *local, void *serverData);

/* Results of an activation. */
enum {
    AFUNC_OK = 0,
    AFUNC_BADVERSION = 1, /* the class version is not the one the server was written for */
    AFUNC_BADGLOBAL = 2,
    AFUNC_BADLOCAL = 3,
    AFUNC_BADAPP = 4
};

/* One tag of a server's tag list; the list ends with a null `string`. */
typedef struct st_ServerTagInfo {
    const char *string;
    uint32_t tag;
} ServerTagInfo;

/* One server of a module; the list ends with a record whose members are all
 * null. */
typedef struct st_ServerRecord {
    const char *className;
    const char *name;
    ActivateFunc *activate;
    ServerTagInfo *tagInfo;
} ServerRecord;

/* Value of `ModuleDescriptor.sysSync` that the host checks before using a
 * module. */
#define MOD_SYSSYNC 0x04121994u
#define MOD_SYSVER 3
#define MOD_MACHINE 0x300

/* The one symbol a module exports, under the name `_mod_descrip`. */
typedef struct st_ModuleDescriptor {
    uint32_t sysSync; /* MOD_SYSSYNC */
    int32_t sysVersion;
    int32_t sysMachine;
    void *(*startup)(void);             /* null result: the module refuses to load */
    void (*shutdown)(void *serverData); /* given what `startup` returned */
    ServerRecord *serverDefs;
} ModuleDescriptor;

#define MOD_DESCRIPTOR_SYMBOL "_mod_descrip"

#ifdef __cplusplus
}
#endif

#endif
