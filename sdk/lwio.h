/* Block-structured load and save states, handed to an instance's load and
 * save functions while the host reads or writes a scene. */
#ifndef TESSARUNE_SDK_LWIO_H
#define TESSARUNE_SDK_LWIO_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One block identifier with the token under which text scenes write it.
 * Lists of these end with a record whose `id` is 0. */
typedef struct st_LWBlockIdent {
    LWID id;
    const char *token;
} LWBlockIdent;

/* `ioMode` values. */
enum { LWIO_ASCII = 0, LWIO_BINARY = 1 };

typedef struct st_LWLoadState {
    int ioMode;
    void *readData; /* passed back to every function below */
    /* Enters the next sub-block of the current block whose ID is in `list`,
     * skipping the others unread; returns its ID, or 0 at the end of the
     * current block. */
    LWID (*findBlk)(void *readData, const LWBlockIdent *list);
    /* Leaves the block entered last, skipping what was not read of it. */
    void (*endBlk)(void *readData);
    /* Reads a string into `buf`, at most `limit` bytes with the terminator;
     * a longer stored string is cut. Returns the bytes stored, terminator
     * included, or -1 when there is no string to read. */
    int (*readStr)(void *readData, char *buf, int limit);
    /* Read up to `count` values; values beyond what is stored keep what they
     * held. Return the number read. */
    int (*readI4)(void *readData, int32_t *values, int count);
    int (*readU4)(void *readData, uint32_t *values, int count);
    /* Nesting depth of the block entered last; 0 at the top. */
    int (*depth)(void *readData);
} LWLoadState;

typedef struct st_LWSaveState {
    int ioMode;
    void *writeData; /* passed back to every function below */
    /* Opens a block inside the block opened last. `leaf` is 1 for a block
     * of values, 0 for a block of sub-blocks. */
    void (*beginBlk)(void *writeData, const LWBlockIdent *ident, int leaf);
    /* Closes the block opened last. */
    void (*endBlk)(void *writeData);
    /* Write values into the open leaf. */
    void (*writeStr)(void *writeData, const char *text);
    void (*writeI4)(void *writeData, const int32_t *values, int count);
    void (*writeU4)(void *writeData, const uint32_t *values, int count);
    int (*depth)(void *writeData);
} LWSaveState;

#ifdef __cplusplus
}
#endif

#endif
