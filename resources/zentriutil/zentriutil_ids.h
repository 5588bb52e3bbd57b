/* Resource names and ids of the picture utility's language library
 * "ZentriUtil.R". Shared by the resource script and the code. Names are
 * stored upper case and found ignoring case; for the wide functions write
 * L"" ZUTIL_DLG_X. Command ids are also the ids of their texts (menu text,
 * tooltip). Plain #defines only (read by the resource compiler too). */
#ifndef ZENTRI_RESOURCES_ZENTRIUTIL_IDS_H
#define ZENTRI_RESOURCES_ZENTRIUTIL_IDS_H

/* ---- Dialog templates ---- */
#define ZUTIL_DLG_ANNOTATE         "ANNOTATE"
#define ZUTIL_DLG_LANG             "LANG"

/* ---- Controls (1 and 2 are IDOK and IDCANCEL) ---- */
#define ZUTIL_IDC_ANNOTATION       108
#define ZUTIL_IDC_LANGUAGE_LIST    1010

/* ---- Commands; each is also its text id ---- */
#define ZUTIL_ID_EXIT              907
#define ZUTIL_ID_ALIGN             909
#define ZUTIL_ID_SHOW_SOURCE       931
#define ZUTIL_ID_ALIGN_ADVANCED    938
#define ZUTIL_ID_ABOUT             1006
#define ZUTIL_ID_PUBLISH           1069
#define ZUTIL_ID_EXPORT_SNAPSHOT   2057
#define ZUTIL_ID_SCREEN_CAPTURE    2064
#define ZUTIL_ID_CLOSE             2065
#define ZUTIL_ID_LENS_FISHEYE      2202
#define ZUTIL_ID_LENS_FISHEYE_REV  2203
#define ZUTIL_ID_LENS_CONCAVE      2204
#define ZUTIL_ID_LENS_CONVEX       2205
#define ZUTIL_ID_LENS_ANNULAR      2206
#define ZUTIL_ID_LENS_180          2207
#define ZUTIL_ID_LENS_ANNULAR_REV  2302
#define ZUTIL_ID_LENS_FISHEYE_RING 2305
#define ZUTIL_ID_WIDE_SOURCE_3PTZ  2655
#define ZUTIL_ID_VIEW_1PTZ         2656
#define ZUTIL_ID_VIEW_SOURCE_3PTZ  2657
#define ZUTIL_ID_VIEW_4PTZ_AUTOPAN 2658
#define ZUTIL_ID_VIEW_4PTZ         2659
#define ZUTIL_ID_AUTOPAN_SPEED     2660
#define ZUTIL_ID_VIEW_PANO_1PTZ    2661
#define ZUTIL_ID_VIEW_PANO_2PTZ    2662
#define ZUTIL_ID_WIDE_PANO         2664
#define ZUTIL_ID_WIDE_PANO_3PTZ    2665
#define ZUTIL_ID_WIDE_4PTZ         2666
#define ZUTIL_ID_WIDE_SOURCE       2667
#define ZUTIL_ID_VIEW_PANO         2668
#define ZUTIL_ID_WIDE_1PTZ         2669
#define ZUTIL_ID_WIDE_PANO_2PTZ    2670
#define ZUTIL_ID_VIEW_PANO_4PTZ    2671
#define ZUTIL_ID_VIEW_PANO_6PTZ    2672
#define ZUTIL_ID_VIEW_6PTZ         2673
#define ZUTIL_ID_PICTURE_MODE      8000
#define ZUTIL_ID_ARRANGE           8001
#define ZUTIL_ID_MANUAL            8002
#define ZUTIL_ID_VIEW_MODE         8004
#define ZUTIL_ID_ALIGN_MENU        8005
#define ZUTIL_ID_GALLERIES         8006
#define ZUTIL_ID_PARTNERS          8007
#define ZUTIL_ID_DOCUMENTS         8008
#define ZUTIL_ID_MAXIMIZE          8050
#define ZUTIL_ID_CASCADE           8051
#define ZUTIL_ID_NEXT_WINDOW       8053
#define ZUTIL_ID_ANNOTATE          8054
#define ZUTIL_ID_OPEN              8097
#define ZUTIL_ID_LANGUAGE          8098

/* ---- Texts that are no command ---- */
#define ZUTIL_IDS_ABOUT            1020  /* no placeholder */
#define ZUTIL_IDS_SAVE_CHANGES     3040
#define ZUTIL_IDS_LANGUAGE_HINT    3041  /* asks for an administrator when the language does not change */
#define ZUTIL_IDS_LANGUAGE_IN_USE  3042  /* format: %s (a language file another program holds) */
#define ZUTIL_IDS_LANGUAGE_NAME    3043  /* the listed folder name cannot be used */
#define ZUTIL_IDS_LANGUAGE_MISSING 3044  /* format: %s (the language folder) */
#define ZUTIL_IDS_COPY_UNFINISHED  3045  /* the copy did not run to its end */
#define ZUTIL_IDS_COPY_ERROR       3046  /* format: %u (the copy's exit code) */
#define ZUTIL_IDS_RESTART_FAILED   3047  /* format: %s (the program) */
#define ZUTIL_IDS_DOCUMENT_MISSING 3048  /* format: %s (the document) */
#define ZUTIL_IDS_NAME_TOO_LONG    3049  /* the Save dialog's file name */
#define ZUTIL_IDS_TITLE            5000
#define ZUTIL_IDS_SIZE_LINE        8096  /* format: %d %d %s (width, height, lens name) */

#endif
