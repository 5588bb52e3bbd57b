/* Resource names and ids of the configuration library's language library
 * "ZentriConfigure_003906.r". Shared by the resource script and the code.
 * Names are stored upper case and found ignoring case; for the wide
 * functions write L"" ZCFG_DLG_X. Plain #defines only (read by the resource
 * compiler too). */
#ifndef ZENTRI_RESOURCES_ZENTRICONFIGURE_IDS_H
#define ZENTRI_RESOURCES_ZENTRICONFIGURE_IDS_H

/* ---- Dialog templates ---- */
#define ZCFG_DLG_CONFIGURE     "CONFIGURE"     /* camera list */
#define ZCFG_DLG_NEW1          "NEW1"          /* model picker */
#define ZCFG_DLG_VIDEO2100     "VIDEO2100"     /* camera properties */
#define ZCFG_DLG_NEWCONFIGURE  "NEWCONFIGURE"  /* new configuration for a picture */
#define ZCFG_DLG_EXPORT        "EXPORT"
#define ZCFG_DLG_NEW           "NEW"           /* older model picker, opened by no module */
#define ZCFG_DLG_CHECK         "CHECK"         /* the root password, while "Protected" is on */
/* The CHECK dialog's picture; like the core's, the library holds none of that name. */
#define ZCFG_ICON_ROOT         "ROOT"

/* ---- Controls (1 and 2 are IDOK and IDCANCEL) ---- */
#define ZCFG_IDC_SELECT_ALL        6
#define ZCFG_IDC_UNSELECT_ALL      7
#define ZCFG_IDC_NEW               100
#define ZCFG_IDC_DELETE            101
#define ZCFG_IDC_PROPERTIES        102
#define ZCFG_IDC_CAMERA_LIST       103   /* cameras (CONFIGURE, EXPORT, NEW), models (NEW1) */
#define ZCFG_IDC_EXIT              104
#define ZCFG_IDC_SAVE              107
#define ZCFG_IDC_ALIAS             108
#define ZCFG_IDC_HOST              109
#define ZCFG_IDC_HTTP_PORT         110
#define ZCFG_IDC_BRAND_LIST        112
#define ZCFG_IDC_NEW_LENS_TYPE     113
#define ZCFG_IDC_MODEL_WEB_PAGE    114
#define ZCFG_IDC_MODEL_TEXT        364
#define ZCFG_IDC_CAMERA_NAME       521   /* VIDEO2100 */
#define ZCFG_IDC_IMAGE_WIDTH       ZCFG_IDC_CAMERA_NAME  /* the same id in NEWCONFIGURE */
#define ZCFG_IDC_IMAGE_HEIGHT      522
#define ZCFG_IDC_NEW_NAME          523
#define ZCFG_IDC_LENS_TYPE         631
#define ZCFG_IDC_ACCOUNT           640
#define ZCFG_IDC_PASSWORD          641
#define ZCFG_IDC_MAC               710
#define ZCFG_IDC_VIDEO_PORT        720
#define ZCFG_IDC_VIDEO_PORT_LABEL  721
#define ZCFG_IDC_PLUGIN            722
#define ZCFG_IDC_PICTURE_WIDTH     723   /* VIDEO2100: the camera's picture size */
#define ZCFG_IDC_PICTURE_HEIGHT    724
#define ZCFG_IDC_DELAY_SPIN        1220  /* "Brenvik DIB Spin" */
#define ZCFG_IDC_DELAY_TEXT        1221
#define ZCFG_IDC_EXPORT_TARGET     ZCFG_IDC_DELAY_TEXT   /* the same id in EXPORT */
#define ZCFG_IDC_BROWSE            1307
#define ZCFG_IDC_WEB_PAGE          2619
#define ZCFG_IDC_ROOT_PASSWORD     3400  /* CHECK */

/* ---- Texts ---- */
#define ZCFG_IDS_EXPORT_TITLE      1020
#define ZCFG_IDS_NO_CONFIG_FOUND   1021
#define ZCFG_IDS_NONE_SELECTED     1022
#define ZCFG_IDS_EXPORT_FAILED     1023
#define ZCFG_IDS_EXPORT_OK         1024
#define ZCFG_IDS_SHOW_ALL_MODELS   1025
/* Asked for by the camera list but not in the library: it reads as empty. */
#define ZCFG_IDS_NO_ENTRY_DATA     2200
#define ZCFG_IDS_LENS_NORMAL       2201
#define ZCFG_IDS_LENS_FISHEYE      2202
#define ZCFG_IDS_LENS_FISHEYE_REV  2203
#define ZCFG_IDS_LENS_CONCAVE      2204
#define ZCFG_IDS_LENS_CONVEX       2205
#define ZCFG_IDS_LENS_ANNULAR      2206
#define ZCFG_IDS_LENS_180          2207
#define ZCFG_IDS_LENS_90           2208
#define ZCFG_IDS_LENS_WIDE         2209
#define ZCFG_IDS_LENS_SPHERICAL    2212
#define ZCFG_IDS_SAVE_CHANGES      2300
#define ZCFG_IDS_NO_CONFIG         2301
#define ZCFG_IDS_LENS_ANNULAR_REV  2302
#define ZCFG_IDS_DISABLED          2303
#define ZCFG_IDS_LENS_FISHEYE_RING 2305
#define ZCFG_IDS_BAD_NAME          2315
/* Why the camera list cannot be opened or saved, and the export's checks. */
#define ZCFG_IDS_STORE_TOO_LARGE   2330
#define ZCFG_IDS_STORE_UNREADABLE  2331  /* %s: the system's reason */
#define ZCFG_IDS_STORE_DAMAGED     2332  /* %u: the stray bytes */
#define ZCFG_IDS_STORE_FULL        2333
#define ZCFG_IDS_NO_CAMERA_ID      2334
#define ZCFG_IDS_EXPORT_LIVE_LIST  2335  /* %s: the target */
#define ZCFG_IDS_EXPORT_REPLACE    2336  /* %s: the target */
#define ZCFG_IDS_IMPORT_FAILED     2337
#define ZCFG_IDS_WRONG_PASSWORD    2400  /* CHECK: the entry is not the root password */

#endif
