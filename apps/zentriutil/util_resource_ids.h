/* Names and ids of the picture utility's own resources (not its language
 * library's): the "Save" dialog and its controls. Plain #defines only
 * (read by the resource compiler too). */
#ifndef ZENTRI_APPS_ZENTRIUTIL_RESOURCE_IDS_H
#define ZENTRI_APPS_ZENTRIUTIL_RESOURCE_IDS_H

#define ZUTIL_DLG_SAVE          "SAVE"  /* named SAVE in the script */

#define ZUTIL_IDC_SAVE_TABS     21600
#define ZUTIL_IDC_SAVE_2        21601
#define ZUTIL_IDC_SAVE_16       21602
#define ZUTIL_IDC_SAVE_256      21603
#define ZUTIL_IDC_SAVE_TRUE     21604
#define ZUTIL_IDC_SAVE_NAME     21605
#define ZUTIL_IDC_SAVE_BROWSE   21606

#endif
