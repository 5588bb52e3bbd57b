/* Resource names and ids of the snapshot-pack viewer's language library
 * "Trovebox_003906.R". Shared by the resource script and the code. Names are
 * stored upper case and found ignoring case. Plain #defines only (read by
 * the resource compiler too). */
#ifndef ZENTRI_RESOURCES_TROVEBOX_IDS_H
#define ZENTRI_RESOURCES_TROVEBOX_IDS_H

#define TROVE_DLG_CHECK            "CHECK"     /* opened by no module */
#define TROVE_MENU_PUBZENTRI       "PUBZENTRI" /* loaded by no module */
/* Named by the CHECK dialog; no library holds it, so its picture is empty. */
#define TROVE_ICON_ROOT            "ROOT"

#define TROVE_IDC_PASSWORD         2103

/* Commands of the PUBZENTRI menu; the first three are also texts. */
#define TROVE_ID_START             1000
#define TROVE_ID_STOP              1004
#define TROVE_ID_INFORMATION       1006
#define TROVE_ID_CHANGE_CAMERA     903
#define TROVE_ID_DVR_PLAYBACK      1008
#define TROVE_ID_SHOW_TIME         1041
#define TROVE_ID_SHOW_LOCATION     1042
#define TROVE_ID_MOUSE_INVERT      1080
#define TROVE_ID_ZOOM_OUT          1100
#define TROVE_ID_ZOOM_IN           1101
#define TROVE_ID_PAN_LEFT          1110
#define TROVE_ID_TILT_DOWN         1111
#define TROVE_ID_PAN_RIGHT         1112
#define TROVE_ID_TILT_UP           1113
#define TROVE_ID_FULL_SCREEN       2210
#define TROVE_ID_LAYOUT_1          2000
#define TROVE_ID_LAYOUT_2          2001
#define TROVE_ID_LAYOUT_4          2002
#define TROVE_ID_LAYOUT_6          2003
#define TROVE_ID_LAYOUT_9          2004
#define TROVE_ID_LAYOUT_12         2005
#define TROVE_ID_LAYOUT_15         2006
#define TROVE_ID_LAYOUT_16         2007
#define TROVE_ID_LAYOUT_20         2008
#define TROVE_ID_LAYOUT_24         2009

#define TROVE_IDS_ABOUT            1020  /* format: %s %s %s */
#define TROVE_IDS_WRONG_PASSWORD   2400

#endif
