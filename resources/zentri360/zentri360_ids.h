/* Resource names and ids of the core's language library
 * "Zentri360_003906.r" (and of "Zentri360Web_003906.r", built from the same
 * script). Shared by the resource script and the code: no id is typed twice.
 *
 * Names are stored upper case; the resource functions match them ignoring
 * case, so "hOrz3" finds HORZ3. For the wide functions write L"" Z360_DLG_X.
 * Command ids are also the ids of their texts (menu text, tooltip).
 * Plain #defines only: the resource compiler reads this file too. */
#ifndef ZENTRI_RESOURCES_ZENTRI360_IDS_H
#define ZENTRI_RESOURCES_ZENTRI360_IDS_H

/* ---- Dialog templates ---- */
#define Z360_DLG_SOURCE        "SOURCE"
#define Z360_DLG_CRUISE        "CRUISE"
#define Z360_DLG_EXPORTCAMERA  "EXPORTCAMERA"
#define Z360_DLG_HORZ          "HORZ"
#define Z360_DLG_HORZ2         "HORZ2"
#define Z360_DLG_HORZ21        "HORZ21"
#define Z360_DLG_HORZ3         "HORZ3"
#define Z360_DLG_DVRFILE       "DVRFILE"
#define Z360_DLG_PLAYBACK      "PLAYBACK"
#define Z360_DLG_DVR           "DVR"
#define Z360_DLG_ADVANCE       "ADVANCE"
#define Z360_DLG_BACKUP        "BACKUP"
#define Z360_DLG_STOP          "STOP"
#define Z360_DLG_ROOT          "ROOT"
#define Z360_DLG_CHECK         "CHECK"
#define Z360_DLG_WEB           "WEB"
#define Z360_DLG_MASK          "MASK"
#define Z360_DLG_EVENT         "EVENT"
#define Z360_DLG_MASKZONE      "MASKZONE"
#define Z360_DLG_BALANCE       "BALANCE"
#define Z360_DLG_PACK          "PACK"

/* ---- Menus ---- */
#define Z360_MENU_VIEWBOX      "VIEWBOX"    /* the frame window's menu */
#define Z360_MENU_TRACKMENU    "TRACKMENU"  /* layouts, inside a view's context menu */
#define Z360_MENU_HOSTMENU     "HOSTMENU"   /* the host program's own menu */
#define Z360_MENU_SNAP         "SNAP"       /* snapshot frame */
#define Z360_MENU_DVR          "DVR"        /* DVR frame */
#define Z360_MENU_PICTURE      "PICTURE"    /* picture viewer frame */
#define Z360_MENU_DVRLIST      "DVRLIST"    /* menu of the DVRFILE and PLAYBACK dialogs */

/* ---- Bitmaps and icons ---- */
#define Z360_BMP_DISTANCE      "DISTANCE"
#define Z360_BMP_DOV           "DOV"
#define Z360_BMP_HORZ          "HORZ"
#define Z360_BMP_OFFSET        "OFFSET"
#define Z360_BMP_VERT          "VERT"
#define Z360_ICON_BACKUP       "BACKUP"
#define Z360_ICON_HALVORNIK    "HALVORNIK"
/* Named by the CHECK dialog; no library holds it, so its picture is empty. */
#define Z360_ICON_ROOT         "ROOT"

/* ---- Controls of the dialogs (1 and 2 are IDOK and IDCANCEL) ---- */
#define Z360_IDC_DEFAULT           111   /* restore defaults */
#define Z360_IDC_CAMERA_LIST       103   /* SOURCE, EXPORTCAMERA, WEB */
#define Z360_IDC_EXIT              104   /* WEB; also ends SOURCE */
#define Z360_IDC_WEB_GENERATE      107
#define Z360_IDC_WEB_CHOOSE_FILE   717
#define Z360_IDC_WEB_KEEP_PASSWORD 718   /* WEB: the .cctv file keeps the camera password */
#define Z360_IDC_DVRFILE_LIST      100
#define Z360_IDC_PREVIEW           362   /* black placeholder the module paints over */
#define Z360_IDC_PROTECTED         363   /* protect DVR and configuration with the password */

/* Spin controls ("Brenvik DIB Spin"); each shows its value in the static
 * whose id is one higher. */
#define Z360_IDC_SPIN_A            1220  /* lens angle, auto-pan speed, sensitivity, page width */
#define Z360_IDC_SPIN_A_TEXT       1221
#define Z360_IDC_SPIN_B            1222  /* effective angle, page height */
#define Z360_IDC_SPIN_B_TEXT       1223
#define Z360_IDC_SPIN_OVAL         1224  /* ellipse to round */
#define Z360_IDC_SPIN_OVAL_TEXT    1225  /* in WEB: the page's file name */
#define Z360_IDC_SPIN_WIDE_FOV     1228
#define Z360_IDC_SPIN_WIDE_FOV_TEXT 1229
#define Z360_IDC_SPIN_VERT_ANGLE   1230
#define Z360_IDC_SPIN_VERT_ANGLE_TEXT 1231
#define Z360_IDC_SPIN_HORZ_ANGLE   1232
#define Z360_IDC_SPIN_HORZ_ANGLE_TEXT 1233
#define Z360_IDC_SPIN_OFFSET       1234
#define Z360_IDC_SPIN_OFFSET_TEXT  1235
#define Z360_IDC_SPIN_LATITUDE     1236
#define Z360_IDC_SPIN_LATITUDE_TEXT 1237
#define Z360_IDC_SPIN_COEF_B       3100
#define Z360_IDC_SPIN_COEF_C       3101
#define Z360_IDC_SPIN_COEF_D       3102
#define Z360_IDC_COEF_B_TEXT       3104
#define Z360_IDC_COEF_C_TEXT       3105
#define Z360_IDC_COEF_D_TEXT       3106
#define Z360_IDC_RAY_CURVE_ON      3108

/* Labels of the correction dialogs that the code enables or retitles. */
#define Z360_IDC_LABEL_EFFECTIVE   1421
#define Z360_IDC_LABEL_LENS_ANGLE  1422
#define Z360_IDC_LABEL_OVAL        1423
#define Z360_IDC_LABEL_WIDE_FOV    1425
#define Z360_IDC_LABEL_VERT_ANGLE  1426
#define Z360_IDC_LABEL_HORZ_ANGLE  1427
#define Z360_IDC_LABEL_OFFSET      1428
#define Z360_IDC_LABEL_LATITUDE    1429
#define Z360_IDC_LABEL_COEF_B      1436
#define Z360_IDC_LABEL_COEF_C      1437
#define Z360_IDC_LABEL_COEF_D      1438
#define Z360_IDC_FLIP_V            1401
#define Z360_IDC_FLIP_H            1402

/* Lens model radios 801..807 = model 0..6. */
#define Z360_IDC_MODEL_ORTHOGRAPHIC  801
#define Z360_IDC_MODEL_EQUAL_AREA    802
#define Z360_IDC_MODEL_EQUIDISTANT   803
#define Z360_IDC_MODEL_STEREOGRAPHIC 804
#define Z360_IDC_MODEL_LINEAR_LONG   805
#define Z360_IDC_MODEL_GNOMONIC      806
#define Z360_IDC_MODEL_PERSPECTIVE   807
/* Output projection radios 852..855 = projection 1..4 (851 is in no template). */
#define Z360_IDC_PROJ_PLAIN          851
#define Z360_IDC_PROJ_EQUIDISTANT    852
#define Z360_IDC_PROJ_EQUAL_AREA     853
#define Z360_IDC_PROJ_MERCATOR       854
#define Z360_IDC_PROJ_MILLER         855
#define Z360_IDC_PRESETS_ANGLES      858  /* perspective correction */
#define Z360_IDC_PRESETS_FRACTIONS   859  /* cylindrical projection */
#define Z360_IDC_WHOLE_LINEAR        865

/* DVR file list, backup and playback of backup copies. */
#define Z360_IDC_BACKUP_PROGRESS   1300  /* "Brenvik DIB Progress" */
#define Z360_IDC_BACKUP_BYTES      1301
#define Z360_IDC_BACKUP_FILE       1302
#define Z360_IDC_BACKUP_DELETE     1303
#define Z360_IDC_BACKUP_COPIES     1304
#define Z360_IDC_BACKUP_SOURCES    1305
#define Z360_IDC_BACKUP_FOLDER     1306
#define Z360_IDC_BACKUP_BROWSE     1307
#define Z360_IDC_BACKUP_BYTES_LABEL 1308
#define Z360_IDC_BACKUP_DELETE_AFTER 1309
#define Z360_IDC_BACKUP_FILE_NAMES 1310  /* hidden list of the folder's file names */
/* Progress of a pack being made. */
#define Z360_IDC_PACK_STAGE        1320
#define Z360_IDC_PACK_PROGRESS     1321  /* "Brenvik DIB Progress" */

/* DVR settings and advanced (network storage) settings. */
#define Z360_IDC_DVR_OFF           1801
#define Z360_IDC_DVR_ON            1803
#define Z360_IDC_DVR_ADVANCED      1804
#define Z360_IDC_DVR_MOTION_BLOCK  1805  /* also the view command that toggles it */
#define Z360_IDC_DVR_SKIP_SYSTEM   1806
#define Z360_IDC_NAS_LOCAL         1850
#define Z360_IDC_NAS_REMOTE        1851
#define Z360_IDC_NAS_BROWSE        1852
#define Z360_IDC_NAS_COMMAND       1853
#define Z360_IDC_NAS_LABEL         1854
#define Z360_IDC_NAS_FOLDER        1855
#define Z360_IDC_NAS_CONNECT       1856
#define Z360_IDC_NAS_AUTO          1857

/* Passwords. */
#define Z360_IDC_PASSWORD_OLD      3400  /* also the entry of CHECK */
#define Z360_IDC_PASSWORD_NEW      3401
#define Z360_IDC_PASSWORD_CONFIRM  3402

/* Motion mask and event plug-in. */
#define Z360_IDC_MASK_INVERT       3452
#define Z360_IDC_EVENT_LIBRARY     2612
#define Z360_IDC_EVENT_FUNCTION    2613
#define Z360_IDC_EVENT_ON          2614
#define Z360_IDC_EVENT_CAMERA      2615
#define Z360_IDC_EVENT_TEST        2618

/* Privacy mask zone options. */
#define Z360_IDC_ZONE_HALF         301
#define Z360_IDC_ZONE_QUARTER      302
#define Z360_IDC_ZONE_EIGHTH       303
#define Z360_IDC_ZONE_HIDDEN       304
#define Z360_IDC_ZONE_BLACK        305
#define Z360_IDC_ZONE_WHITE        306
#define Z360_IDC_ZONE_ON           307
#define Z360_IDC_ZONE_OFF          308

/* Colour balance: spins, each with its value one higher. */
#define Z360_IDC_BAL_CYAN_RED      350
#define Z360_IDC_BAL_CYAN_RED_TEXT 351
#define Z360_IDC_BAL_MAGENTA_GREEN 352
#define Z360_IDC_BAL_MAGENTA_GREEN_TEXT 353
#define Z360_IDC_BAL_YELLOW_BLUE   354
#define Z360_IDC_BAL_YELLOW_BLUE_TEXT 355
#define Z360_IDC_BAL_BRIGHTNESS    356
#define Z360_IDC_BAL_BRIGHTNESS_TEXT 357
#define Z360_IDC_BAL_CONTRAST      358
#define Z360_IDC_BAL_CONTRAST_TEXT 359
#define Z360_IDC_BAL_ON            1315

/* ---- Commands (menu items, buttons, tool bar); each is also its text id ---- */
#define Z360_ID_PAUSE              900
#define Z360_ID_PAUSE_ALL          901
#define Z360_ID_CHANGE_CAMERA      903
#define Z360_ID_RESTART            905
#define Z360_ID_EXIT               907
#define Z360_ID_RESTART_ALL        908
#define Z360_ID_CORRECTION         909
#define Z360_ID_DVR_PLAYBACK       910   /* its text is Z360_IDS_DVR_PLAYBACK */
#define Z360_ID_MINIMIZE           913
#define Z360_ID_BACKGROUND         914
#define Z360_ID_MONITORING         915
#define Z360_ID_FULL_SCREEN_VIEW   916
#define Z360_ID_RESTORE_SCREEN     917
#define Z360_ID_REFRESH            918
#define Z360_ID_SNAPSHOT           920   /* its text is Z360_IDS_SURVEILLANCE_PICTURE */
#define Z360_ID_SELECT_ALL         930
#define Z360_ID_SHOW_SOURCE        931
#define Z360_ID_COLOR_BALANCE      935
#define Z360_ID_DELETE_FILE        936
#define Z360_ID_CORRECTION_ADVANCED 938
#define Z360_ID_VERSION_INFO       1006
#define Z360_ID_STOP_SERVICE       1311
#define Z360_ID_OPEN_FILE          1603
#define Z360_ID_STOP               1606
#define Z360_ID_PLAY               1701
#define Z360_ID_SHOW_TIME          1900
#define Z360_ID_SHOW_LOCATION      1901
#define Z360_ID_LAYOUT_1           2000
#define Z360_ID_LAYOUT_2           2001
#define Z360_ID_LAYOUT_4           2002
#define Z360_ID_LAYOUT_6           2003
#define Z360_ID_LAYOUT_9           2004
#define Z360_ID_LAYOUT_12          2005
#define Z360_ID_LAYOUT_15          2006
#define Z360_ID_LAYOUT_16          2007
#define Z360_ID_LAYOUT_20          2008
#define Z360_ID_LAYOUT_24          2009
/* Commands the views hand to their host program: the configuration
 * library's camera list and new camera, the recording settings, backup,
 * the administrator password, and full screen (with the layouts above). */
#define Z360_ID_CAMERA_LIST        2011
#define Z360_ID_NEW_CAMERA         2012
#define Z360_ID_DVR_SETTINGS       2013
#define Z360_ID_BACKUP             2014
#define Z360_ID_ROOT_PASSWORD      2015
#define Z360_ID_FULL_SCREEN        2210
#define Z360_ID_EXPORT_DVR         2026
#define Z360_ID_EXPORT_SNAPSHOT    2057
#define Z360_ID_DELETE_SELECTED    2063
#define Z360_ID_SAVE_PICTURE_PROPS 2064
#define Z360_ID_OPEN_PICTURE       2720
/* Lens types of the picture viewer's menu. */
#define Z360_ID_LENS_FISHEYE       2202
#define Z360_ID_LENS_FISHEYE_REV   2203
#define Z360_ID_LENS_CONCAVE       2204
#define Z360_ID_LENS_CONVEX        2205
#define Z360_ID_LENS_ANNULAR       2206
#define Z360_ID_LENS_180           2207
#define Z360_ID_LENS_ANNULAR_REV   2302
#define Z360_ID_LENS_FISHEYE_RING  2305
/* Recording. */
#define Z360_ID_EDIT_MOTION_MASK   2600
#define Z360_ID_RECORD_CONTINUOUS  2601
#define Z360_ID_RECORD_ON_MOTION   2602
/* View modes (menu items and correction dialog radios). */
#define Z360_ID_WIDE_SOURCE_3PTZ   2655
#define Z360_ID_VIEW_1PTZ          2656
#define Z360_ID_VIEW_SOURCE_3PTZ   2657
#define Z360_ID_VIEW_4PTZ_AUTOPAN  2658
#define Z360_ID_VIEW_4PTZ          2659
#define Z360_ID_AUTOPAN_SPEED      2660
#define Z360_ID_VIEW_PANO_1PTZ     2661
#define Z360_ID_VIEW_PANO_2PTZ     2662
#define Z360_ID_SOURCE_FULL_SCREEN 2663
#define Z360_ID_WIDE_PANO          2664
#define Z360_ID_WIDE_PANO_3PTZ     2665
#define Z360_ID_WIDE_4PTZ          2666
#define Z360_ID_WIDE_SOURCE        2667
#define Z360_ID_VIEW_PANO          2668
#define Z360_ID_WIDE_1PTZ          2669
#define Z360_ID_WIDE_PANO_2PTZ     2670
#define Z360_ID_VIEW_PANO_4PTZ     2671
#define Z360_ID_VIEW_PANO_6PTZ     2672
#define Z360_ID_VIEW_6PTZ          2673
/* Privacy zones and input lock. */
#define Z360_ID_MASK_ZONES         3020
#define Z360_ID_LOCK_INPUT         3021
#define Z360_ID_UNLOCK_INPUT       3022
/* PTZ of motorised cameras. */
#define Z360_ID_PTZ_RIGHT          3200
#define Z360_ID_PTZ_LEFT           3201
#define Z360_ID_PTZ_UP             3202
#define Z360_ID_PTZ_DOWN           3203
#define Z360_ID_PTZ_ZOOM_IN        3204
#define Z360_ID_PTZ_ZOOM_OUT       3205
#define Z360_ID_PTZ_FOCUS_NEAR     3210
#define Z360_ID_PTZ_FOCUS_FAR      3211
#define Z360_ID_PTZ_IRIS_CLOSE     3212
#define Z360_ID_PTZ_IRIS_OPEN      3213
#define Z360_ID_PTZ_AUTOPAN_ON     3215
#define Z360_ID_PTZ_AUTOPAN_OFF    3216
#define Z360_ID_PTZ_PATROL_ON      3217
#define Z360_ID_PTZ_PATROL_OFF     3218
#define Z360_ID_PTZ_GOTO_PRESET_1  3231  /* ..3238 */
#define Z360_ID_PTZ_STORE_PRESET_1 3241  /* ..3248 */

/* ---- Texts that are no command ---- */
#define Z360_IDS_SETUP_OK          1
#define Z360_IDS_DEFAULT           111
#define Z360_IDS_STANDARD_LATITUDE 880
#define Z360_IDS_REFERENCE_LATITUDE 881
#define Z360_IDS_PERSPECTIVE_DISTANCE 882
#define Z360_IDS_DVR_PLAYBACK      912
#define Z360_IDS_AVI_CHOOSE        932
#define Z360_IDS_AVI_OK            933
#define Z360_IDS_AVI_FAILED        934
#define Z360_IDS_DELETE_THESE      937
#define Z360_IDS_SEND_FAILED       1000
#define Z360_IDS_RECEIVE_ERROR     1001
#define Z360_IDS_CONNECT_FAILED    1002
#define Z360_IDS_BAD_FORMAT        1003
#define Z360_IDS_CONNECTING        1008
#define Z360_IDS_TITLE             1009
#define Z360_IDS_RAY_CURVE         1010
#define Z360_IDS_PLAYER_TITLE      2050  /* format: %s product name */
#define Z360_IDS_ABOUT             2052  /* format: %s %s %s %s (product twice, web address, mail address) */
#define Z360_IDS_EXPORT_OK         2054
#define Z360_IDS_EXPORT_FAILED     2055
#define Z360_IDS_PACK_DVR          2056
#define Z360_IDS_PACK_COPYING      2070  /* format: %s file name */
#define Z360_IDS_PACK_ZIPPING      2071
#define Z360_IDS_PACK_BUILDING     2072
#define Z360_IDS_PACK_TOOL_FAILED  2073  /* format: %s tool, %s exit code */
#define Z360_IDS_PACK_TOOL_WROTE_NOTHING 2074  /* format: %s tool */
#define Z360_IDS_PACK_REPLACE      2075  /* format: %s the path of the file a job would replace */
#define Z360_IDS_PACK_SNAPSHOT     2076
#define Z360_IDS_EXPORT_SNAPSHOT   2077  /* the caption of a snapshot pack's progress */
#define Z360_IDS_DELETE_ALL        2060
#define Z360_IDS_DELETE_FILES      2061
#define Z360_IDS_CORRECTION_VIEW_GONE 2085
#define Z360_IDS_SURVEILLANCE_PICTURE 2100
#define Z360_IDS_PICTURE_SAVED     2101
#define Z360_IDS_PICTURE_SAVE_FAILED 2102
#define Z360_IDS_NO_CONFIG         2301
#define Z360_IDS_DVR_PLAYBACK_TITLE 2304
#define Z360_IDS_CHOOSE_REMOTE_BACKUP 2306
#define Z360_IDS_BACKUP_OK         2307
#define Z360_IDS_BACKUP_FAILED     2308
#define Z360_IDS_CHOOSE_BACKUP     2309
#define Z360_IDS_NO_RECORDING      2311
#define Z360_IDS_CHOOSE_PUBLISH    2318
#define Z360_IDS_PAGE_CREATED      2319
#define Z360_IDS_PUBLISH_FAILED    2320
#define Z360_IDS_WEB_PASSWORD_WARNING 2321
#define Z360_IDS_WEB_NAME_TAKEN    2322
#define Z360_IDS_SNAPSHOT_TITLE    2325
#define Z360_IDS_CHOOSE_CAMERA     2327
#define Z360_IDS_NO_RESPONSE       2328
#define Z360_IDS_ERROR_RESPONSE    2329
#define Z360_IDS_ACCOUNT_REFUSED   2338
#define Z360_IDS_FIRST_RUN         2339  /* a view without camera store: where to add one */
#define Z360_IDS_NO_CONFIG_LIBRARY 2340  /* host: the configuration library is missing */
#define Z360_IDS_CAMERA_NOT_ADDED  2341  /* host: the new camera could not be stored */
#define Z360_IDS_WRONG_PASSWORD    2400
#define Z360_IDS_CONFIRM_FAILED    2401
#define Z360_IDS_DVR_CREATE_FAILED 2553
#define Z360_IDS_DVR_WRITE_FAILED  2554
#define Z360_IDS_BROWSE_NAS        2555
#define Z360_IDS_PLUGIN_NOT_FOUND  2616
#define Z360_IDS_FUNCTION_NOT_FOUND 2617
#define Z360_IDS_MENU_RECORDING    2650
#define Z360_IDS_MENU_DISPLAY      2651
#define Z360_IDS_MENU_SCREEN       2652
#define Z360_IDS_MENU_CAMERA       2653
#define Z360_IDS_MENU_SCREEN_OPTIONS 2654
#define Z360_IDS_TIP_PLAYBACK      2700
#define Z360_IDS_TIP_PAUSE         2701
#define Z360_IDS_TIP_BACKWARDS     2702
#define Z360_IDS_TIP_PREVIOUS      2703
#define Z360_IDS_TIP_NEXT          2704
#define Z360_IDS_TIP_FORWARDS      2705
#define Z360_IDS_TIP_FILE_WINDOW   2706
#define Z360_IDS_TIP_END           2708
#define Z360_IDS_TIP_SPEED         2709
#define Z360_IDS_SPEED_VERY_FAST   2750
#define Z360_IDS_SPEED_FAST        2751
#define Z360_IDS_SPEED_SLOW        2760
#define Z360_IDS_SPEED_VERY_SLOW   2761
#define Z360_IDS_DISK_LOW          2764
#define Z360_IDS_NEXT_TIME         2800
#define Z360_IDS_PTZ_CONTROL       3190
#define Z360_IDS_PTZ_SPEED         3220
#define Z360_IDS_PTZ_IRIS          3260
#define Z360_IDS_PTZ_MOVE          3261
#define Z360_IDS_PTZ_FOCUS         3262
#define Z360_IDS_PTZ_PRESETS       3264
#define Z360_IDS_PTZ_AUTOPAN_SPEED 3265
#define Z360_IDS_ABOUT_SHORT       8054  /* format: %s %s %s */

#endif
