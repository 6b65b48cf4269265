/* Basic types shared by every part of the host interface. */
#ifndef TESSARUNE_SDK_LWTYPES_H
#define TESSARUNE_SDK_LWTYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A scene item. Opaque to plug-ins; the host numbers items with 32-bit IDs
 * and hands them out as pointer-sized values. */
typedef struct st_LWItem *LWItemID;
#define LWITEM_NULL ((LWItemID)0)

/* Item types, as `LWItemInfo.first` and `type` use them. */
enum { LWI_OBJECT = 0, LWI_LIGHT = 1, LWI_CAMERA = 2, LWI_BONE = 3 };

/* A plug-in instance: whatever the instance's create function returned. */
typedef void *LWInstance;

/* An error text; null means no error. */
typedef const char *LWError;

/* A four-character block identifier, first character in the top byte. */
typedef uint32_t LWID;
#define LWID_(a, b, c, d)                                                                                              \
    ((((LWID)(uint8_t)(a)) << 24) | (((LWID)(uint8_t)(b)) << 16) | (((LWID)(uint8_t)(c)) << 8) | ((LWID)(uint8_t)(d)))

/* Handles owned by the host's panel and raster services. */
typedef struct st_LWPanel *LWPanelID;
typedef struct st_LWRaster *LWRasterID;

#ifdef __cplusplus
}
#endif

#endif
