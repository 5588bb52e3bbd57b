// The catalogue as the delivery fixes it: makers, models with their type
// codes, ports and sizes, the picker's brand entries and the default names
// per type code; irregular rows stay as they are.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "config/camera_catalogue.h"

namespace {

// Expected values for one brand-table entry; key doubles as the index into g_cameraBrands, bitmap
// is compared as a C string and name as UTF-16 text.
struct GoldenBrand {
    int key;
    const char* bitmap;
    const char16_t* name;
};

// Thirty entries with keys 0 to 29 in order, so position and key agree; the test asserts this
// count equals kCameraBrandCount before indexing the real table with each key.
const GoldenBrand kBrands[] = {
    {0, "_Zentri", u" Show All Cameras"}, {1, "_AreCont", u"AreCont Vision"},
    {2, "_IQEye", u"IQinVision(IQEye)"}, {3, "_Lumenera", u"Lumenera"},
    {4, "_Mobotix", u"Mobotix"},          {5, "_Hunt", u"Hunt"},
    {6, "_Pelkar", u"PELKAr"},            {7, "_iProSecu", u"iProSecu"},
    {8, "_Yudor", u"Yudor"},              {9, "_Vivo", u"VivoTek"},
    {10, "_StarDot", u"StarDot (NetCam)"}, {11, "_Appro", u"Appro"},
    {12, "_Amtk", u"A-MTK"},              {13, "_Acti", u"ACTi"},
    {14, "_Axis", u"AXIS"},               {15, "_Zot", u"ZOT"},
    {16, "_DYNACOLOR", u"DynaColor"},     {17, "_IngraSys", u"ingrasys"},
    {18, "_Canon", u"Canon"},             {19, "_Basler", u"Basler"},
    {20, "_Zavio", u"Zavio"},             {21, "_Santex", u"Global-View"},
    {22, "_hiqview", u"hiQview"},         {23, "_Provideo", u"ProVideo"},
    {24, "_Wision", u"ShenZhen Wision"},  {25, "_HikVision", u"HikVision"},
    {26, "_Arlotto", u"Arlotto Comnet Inc.,"}, {27, "_Foscam", u"Foscam"},
    {28, "_BVSECURITY", u"BV Security"},  {29, "_YOKO", u"Yoko Technology Group"},
};

// Expected contents of one model row; row is both the position in kRows and the index into
// g_cameraModels, and the three ports are http, video and a third one in that order.
struct GoldenRow {
    int row, brand, type, sourceWidth, sourceHeight, referenceWidth, referenceHeight, httpPort, videoPort, thirdPort;
    const char16_t* name;
};

// Rows are grouped by brand key, e.g. brand 6 fills rows 0 to 13, which the listing test relies
// on. All ports are 80 except rows 46 and 47 (video port 6002) and rows 97 and 98 (8008, 554,
// 554). Reference height is 480 in every row but 95, which has 320x240.
const GoldenRow kRows[] = {
    {0, 6, 55, 1600, 1200, 640, 480, 80, 80, 80, u"Pelkar 932M 934M 933M 954M 2 Mega CMOS(1600X1200)(MJPEG)"},
    {1, 6, 35, 1280, 1024, 600, 480, 80, 80, 80, u"Pelkar 838 834 833 CMOS Mega(1280X1024)"},
    {2, 6, 35, 1280, 1024, 600, 480, 80, 80, 80, u"Pelkar 854M 853M CMOS Mega(1280X1024)"},
    {3, 6, 71, 1280, 960, 640, 480, 80, 80, 80, u"Pelkar CAM 858M CCD Mega (1280X960)"},
    {4, 6, 131, 640, 480, 640, 480, 80, 80, 80, u"Pelkar Pan-Tilt-Zoom Cameras (Mechanical PTZ)"},
    {5, 6, 130, 640, 480, 640, 480, 80, 80, 80, u"Pelkar 835 851 CMOS VGA 640X480"},
    {6, 6, 69, 720, 480, 570, 480, 80, 80, 80, u"Pelkar 832 839 NTSC CCD 720X480"},
    {7, 6, 70, 720, 576, 683, 480, 80, 80, 80, u"Pelkar 832 839 PAL CCD  720X576"},
    {8, 6, 69, 720, 480, 570, 480, 80, 80, 80, u"Pelkar 831 830 NTSC CCD 720X480"},
    {9, 6, 70, 720, 576, 683, 480, 80, 80, 80, u"Pelkar 831 830 PAL CCD 720X576"},
    {10, 6, 69, 720, 480, 570, 480, 80, 80, 80, u"Pelkar 874 870 NTSC IR 720X480"},
    {11, 6, 70, 720, 576, 683, 480, 80, 80, 80, u"Pelkar 874 870 PAL IR 720X576"},
    {12, 6, 69, 720, 480, 570, 480, 80, 80, 80, u"Pelkar SVR 836 838 IP Server NTSC"},
    {13, 6, 70, 720, 480, 683, 480, 80, 80, 80, u"Pelkar SVR 836 838 IP Server PAL "},
    {14, 21, 55, 1600, 1200, 640, 480, 80, 80, 80, u"Global-View 2 Mega CMOS(1600X1200)"},
    {15, 21, 35, 1280, 1024, 600, 480, 80, 80, 80, u"Global-View Mega CMOS Series(1280X1024)"},
    {16, 21, 71, 1280, 960, 640, 480, 80, 80, 80, u"Global-View Mega CCD (1280X960)"},
    {17, 21, 131, 640, 480, 640, 480, 80, 80, 80, u"Global-View Mechanical PTZ Series"},
    {18, 21, 69, 720, 480, 570, 480, 80, 80, 80, u"Global-View NTSC 720X480 Camera Series"},
    {19, 21, 70, 720, 576, 683, 480, 80, 80, 80, u"Global-View PAL CCD 720X576 Camera"},
    {20, 21, 130, 640, 480, 640, 480, 80, 80, 80, u"Global-View VGA CMOS Camera Series(640X480)"},
    {21, 22, 55, 1600, 1200, 640, 480, 80, 80, 80, u"hiQview 2 Mega 1600X1200 M-JPEG"},
    {22, 22, 35, 1280, 1024, 600, 480, 80, 80, 80, u"hiQview Mega CMOS Series(1280X1024)"},
    {23, 22, 69, 720, 480, 570, 480, 80, 80, 80, u"hiQview NTSC 720X480 Camera Series"},
    {24, 22, 70, 720, 576, 683, 480, 80, 80, 80, u"hiQview PAL CCD 720X576 Camera"},
    {25, 8, 55, 1600, 1200, 640, 480, 80, 80, 80, u"Yudor 2 Mega 1600X1200 MJPEG Codec"},
    {26, 8, 35, 1280, 1024, 600, 480, 80, 80, 80, u"Yudor Mega CMOS Series(1280X1024)"},
    {27, 8, 71, 1280, 960, 640, 480, 80, 80, 80, u"Yudor Mega CCD (1280X960)"},
    {28, 8, 131, 640, 480, 640, 480, 80, 80, 80, u"Yudor Pan-Tilt-Zoom Camera (Mechanical PTZ)"},
    {29, 8, 69, 720, 480, 570, 480, 80, 80, 80, u"Yudor NTSC CCD 720X480 Camera IP Server Series"},
    {30, 8, 70, 720, 576, 683, 480, 80, 80, 80, u"Yudor PAL CCD 720X576 Camera IP Server Series"},
    {31, 8, 130, 640, 480, 640, 480, 80, 80, 80, u"Yudor VGA CMOS Camera Series(640X480)"},
    {32, 7, 55, 1600, 1200, 640, 480, 80, 80, 80, u"iProSecu 2 Mega 1600X1200 M-JPEG"},
    {33, 7, 35, 1280, 1024, 600, 480, 80, 80, 80, u"iProSecu Mega CMOS(1280X1024)"},
    {34, 7, 71, 1280, 960, 640, 480, 80, 80, 80, u"iProSecu Mega CCD (1280X960)"},
    {35, 7, 131, 640, 480, 640, 480, 80, 80, 80, u"iProSecu Pan-Tilt-Zoom Camera (Mechanical PTZ)"},
    {36, 7, 69, 720, 480, 570, 480, 80, 80, 80, u"iProSecu NTSC CCD 720X480 Camera IP Server Series"},
    {37, 7, 70, 720, 576, 683, 480, 80, 80, 80, u"iProSecu PAL CCD 720X576 Camera IP Server Series"},
    {38, 7, 130, 640, 480, 640, 480, 80, 80, 80, u"iProSecu VGA CMOS Camera Series(640X480)"},
    {39, 5, 55, 1600, 1200, 640, 480, 80, 80, 80, u"HUNT 2 Mega (1600X1200) M-JPEG"},
    {40, 5, 35, 1280, 1024, 600, 480, 80, 80, 80, u"HUNT Mega CMOS Camera Series(1280X1024)"},
    {41, 5, 71, 1280, 960, 640, 480, 80, 80, 80, u"HUNT W685 CCD Mega 1280X960 Series"},
    {42, 5, 131, 640, 480, 640, 480, 80, 80, 80, u"HUNT Pan-Tilt-Zoom Camera (Mechanical PTZ)"},
    {43, 5, 69, 720, 480, 570, 480, 80, 80, 80, u"HUNT NTSC CCD 720X480 Camera IP Server Series"},
    {44, 5, 70, 720, 576, 683, 480, 80, 80, 80, u"HUNT PAL CCD 720X576 Camera IP Server Series"},
    {45, 5, 130, 640, 480, 640, 480, 80, 80, 80, u"HUNT VGA CMOS Camera Series(640X480)"},
    {46, 13, 110, 1280, 1024, 600, 480, 80, 6002, 80, u"ACTi CMOS Mega Series(1280X1024)"},
    {47, 13, 111, 1280, 960, 640, 480, 80, 6002, 80, u"ACTi CCD Mega Series(1280X960)"},
    {48, 14, 12, 1280, 1024, 600, 480, 80, 80, 80, u"AXIS CMOS Mega(1280X1024)(JPEG)"},
    {49, 14, 13, 1600, 1200, 640, 480, 80, 80, 80, u"AXIS 2 Mega(1600X1200)(JPEG)"},
    {50, 14, 3, 1280, 720, 853, 480, 80, 80, 80, u"AXIS HDTV 720P(1280X720)(JPEG)"},
    {51, 14, 4, 1920, 1080, 853, 480, 80, 80, 80, u"AXIS HDTV 1080P(1920X1080)(JPEG)"},
    {52, 14, 10, 640, 480, 640, 480, 80, 80, 80, u"AXIS VGA (640X480)(JPEG)"},
    {53, 14, 1, 704, 480, 600, 480, 80, 80, 80, u"AXIS NTSC (704 X 480) Camera(JPEG)"},
    {54, 14, 11, 704, 576, 683, 480, 80, 80, 80, u"AXIS PAL (704X576) Camera(JPEG)"},
    {55, 14, 6, 1280, 800, 768, 480, 80, 80, 80, u"AXIS 1 Mega (1280X800) Camera(JPEG)"},
    {56, 14, 7, 800, 600, 640, 480, 80, 80, 80, u"AXIS SVGA (800X600) Camera(JPEG)"},
    {57, 2, 41, 752, 480, 720, 480, 80, 80, 80, u"IQEye510 (752 X 480)"},
    {58, 2, 36, 1280, 1024, 600, 480, 80, 80, 80, u"IQEye Mega Pixel Camera (1280 X 1024)"},
    {59, 2, 37, 1600, 1200, 640, 480, 80, 80, 80, u"IQEye 2 Mega (1600 X 1200)"},
    {60, 2, 38, 2048, 1536, 640, 480, 80, 80, 80, u"IQEye 3 Mega (2048 X 1536)"},
    {61, 2, 39, 2560, 1920, 640, 480, 80, 80, 80, u"IQEye 5 Mega (2560 X 1920)"},
    {62, 1, 49, 2592, 1944, 640, 480, 80, 80, 80, u"Arecont 5 Mega(2592X1944)"},
    {63, 1, 49, 2560, 1920, 640, 480, 80, 80, 80, u"Arecont 5 Mega(2560X1920)"},
    {64, 1, 50, 2048, 1536, 640, 480, 80, 80, 80, u"Arecont 3 Mega QXGA(2048X1536)"},
    {65, 1, 51, 1600, 1200, 640, 480, 80, 80, 80, u"Arecont 2 Mega UXGA (1600X1200)"},
    {66, 1, 52, 1280, 1024, 600, 480, 80, 80, 80, u"Arecont SXGA Mega(1280X1024)"},
    {67, 1, 54, 3648, 2752, 636, 480, 80, 80, 80, u"Arecont 10MP (3648X2752)"},
    {68, 3, 19, 720, 480, 570, 480, 80, 80, 80, u"Lumenera 045 Series 720X480"},
    {69, 3, 19, 640, 480, 640, 480, 80, 80, 80, u"Lumenera 075 Series 640X480"},
    {70, 3, 20, 1376, 1032, 640, 480, 80, 80, 80, u"Lumenera 165 Series Camera"},
    {71, 3, 16, 1280, 1024, 640, 480, 80, 80, 80, u"Lumenera 175 Series Camera"},
    {72, 3, 17, 1600, 1200, 640, 480, 80, 80, 80, u"Lumenera 275 IP Camera"},
    {73, 3, 18, 2048, 1536, 640, 480, 80, 80, 80, u"Lumenera 375 IP Camera"},
    {74, 3, 61, 2560, 1920, 640, 480, 80, 80, 80, u"Lumenera 575 IP Camera"},
    {75, 3, 91, 1920, 1080, 853, 480, 80, 80, 80, u"Lumenera 259 HDTV IP Camera"},
    {76, 3, 91, 4000, 2656, 853, 480, 80, 80, 80, u"Lumenera 11059 11 Mega Camera"},
    {77, 9, 28, 1600, 1200, 640, 480, 80, 80, 80, u"VivoTek IP7161 7160 2 Mega IP Cam"},
    {78, 11, 151, 640, 480, 640, 480, 80, 80, 80, u"Appro VGA(640*480) IP CAM"},
    {79, 11, 151, 720, 480, 570, 480, 80, 80, 80, u"Appro NTSC(720*480) IP Server"},
    {80, 11, 152, 720, 576, 683, 480, 80, 80, 80, u"Appro PAL(720*576) IP Server"},
    {81, 11, 155, 1280, 960, 640, 480, 80, 80, 80, u"Appro Mega(1280X960) IP CAM"},
    {82, 12, 62, 1280, 1024, 600, 480, 80, 80, 80, u"A-MTK CMOS Mega 1280 X 1204 JPEG"},
    {83, 12, 65, 640, 480, 640, 480, 80, 80, 80, u"A-MTK AM3110 AM3120 VGA"},
    {84, 12, 64, 640, 480, 640, 480, 80, 80, 80, u"A-MTK Video Serer 6121"},
    {85, 12, 64, 704, 480, 600, 480, 80, 80, 80, u"A-MTK Video Serer 6221"},
    {86, 12, 63, 704, 480, 600, 480, 80, 80, 80, u"A-MTK CCD Series NTSC PAL"},
    {87, 10, 77, 1296, 976, 640, 480, 80, 80, 80, u"StarDot SEC1 Mega(1296X976)"},
    {88, 10, 78, 2048, 1536, 640, 480, 80, 80, 80, u"StarDot SEC3 Mega(2048X1536)"},
    {89, 10, 79, 2592, 1944, 640, 480, 80, 80, 80, u"StarDot SEC5 Mega(2592X1944)"},
    {90, 10, 73, 1344, 1024, 640, 480, 80, 80, 80, u"StarDot XL1 Mega(1344X1024)"},
    {91, 10, 74, 640, 480, 640, 480, 80, 80, 80, u"StarDot XL640 VGA(640X480)"},
    {92, 10, 72, 2048, 1526, 640, 480, 80, 80, 80, u"StarDot XL3 3 Mega(2048X1536)"},
    {93, 10, 76, 640, 480, 640, 480, 80, 80, 80, u"StarDot NetCam VGA(640X480)"},
    {94, 10, 75, 1280, 960, 640, 480, 80, 80, 80, u"StarDot NetCam 1MP(1280X960)"},
    {95, 18, 198, 320, 240, 320, 240, 80, 80, 80, u"Canon VBC60 PTZ(320X240 Mode)"},
    {96, 18, 199, 640, 480, 640, 480, 80, 80, 80, u"Canon VBC60 PTZ(640X480 Mode)"},
    {97, 16, 250, 1280, 960, 640, 480, 8008, 554, 554, u"DynaColor Mega (MJPEG)"},
    {98, 16, 253, 1920, 1080, 853, 480, 8008, 554, 554, u"DynaColor 2 Mega (MJPEG)"},
    {99, 23, 300, 1280, 960, 600, 480, 80, 80, 80, u"ProVideo SXGA (1280X1024) JPEG"},
    {100, 23, 301, 1600, 1200, 640, 480, 80, 80, 80, u"ProVideo VXGA (1600X1200) JPEG"},
    {101, 23, 302, 1280, 960, 600, 480, 80, 80, 80, u"ProVideo SXGA (1280X1024) MPEG4"},
    {102, 23, 303, 1600, 1200, 640, 480, 80, 80, 80, u"ProVideo VXGA (1600X1200) MPEG4"},
    {103, 26, 370, 2592, 1920, 648, 480, 80, 80, 80, u"Arlotto 5MP (2592X1920) IP CAM"},
    {104, 26, 371, 1920, 1080, 853, 480, 80, 80, 80, u"Arlotto 2MP (1920X1080) IP CAM"},
    {105, 19, 220, 640, 480, 640, 480, 80, 80, 80, u"Basler VGA (640X480) IP CAM"},
    {106, 19, 221, 1024, 768, 640, 480, 80, 80, 80, u"Basler XGA (1024X768) IP CAM"},
    {107, 19, 222, 1280, 960, 640, 480, 80, 80, 80, u"Basler SXGA (1280X960) IP CAM"},
    {108, 19, 223, 1600, 1200, 640, 480, 80, 80, 80, u"Basler VGA (1600X1200) IP CAM"},
    {109, 29, 402, 2592, 1920, 648, 480, 80, 80, 80, u"Yoko 5MP (2592X1920) IP CAM"},
    {110, 29, 401, 1920, 1080, 853, 480, 80, 80, 80, u"Yoko 2MP (1920X1080) IP CAM"},
    {111, 29, 400, 1280, 1024, 600, 480, 80, 80, 80, u"Yoko MP (1280X1024) IP CAM"},
};

// Type code with the exact alias and location texts SetDefaultModelNames is expected to write; the
// two texts for one code often differ, and each is compared byte for byte.
struct GoldenNames {
    int type;
    const char* alias;
    const char* location;
};

// Ninety-nine codes in ascending order with gaps; codes 151/153 and 152/154 carry identical texts
// and 110/111 share an alias. Codes absent here, such as 0 and 5, are the ones the test expects to
// leave both texts untouched.
const GoldenNames kNames[] = {
    {1, "AXIS CCD NTSC 704X480", "AXIS CCD NTSC 704X480"},
    {2, "AXIS2100 Old Firmware", "AXIS2100 Network Camera"},
    {3, "AXIS HDTV 720P 1280 X 720", "AXIS HDTV 720P 1280X720 Camera"},
    {4, "AXIS HDTV 1080P 1920 X 1080", "AXIS HDTV 1080P 1920X1080 Camera"},
    {6, "AXIS 1 Mega (1280X800)", "AXIS 1 Mega (1280X800) Network Camera"},
    {7, "AXIS SVGA (800X600)", "AXIS SVGA (800X600) Network Camera"},
    {8, "AXIS CCD Mega 1280 X 960", "AXIS CCD Mega 1280X960 Camera"},
    {10, "AXIS CMOS VGA Camera", "AXIS CMOS VGA 640X480"},
    {11, "AXIS CCD PAL (704X576)", "AXIS PAL (704X576) Network Camera"},
    {12, "AXIS CMOS Mega 1280 X 1024", "AXIS CMOS Mega 1280X1024 Camera"},
    {13, "AXIS 2 Mega 1600 X 1200", "AXIS 2 Mega 1600X1200 Camera"},
    {16, "LUMENERA 1280X1024 (175 Series)", "LUMENERA Mega 1280X1024 (175 Series)"},
    {17, "LUMENERA 1600X1200 (275 Series)", "LUMENERA 1600X1200 (275 Series)"},
    {18, "LUMENERA 3 Mega (375 Series)", "LUMENERA 3 Mega (375 Series)"},
    {19, "LUMENERA 720X480", "LUMENERA NTSC 720X480"},
    {20, "LUMENERA 165 Mega 1376X1032", "LUMENERA 165 Mega 1376X1032"},
    {21, "Mobotix M10 Camera", "Mobitix M10 Camera"},
    {22, "Mobotix 3 Mega Camera", "Mobitix 3 Mega IP Camera"},
    {26, "Mobotix IP Camera", "Mobitix IP Camera"},
    {27, "VivoTek Mega 7138 7139(1280X1024)", "VivoTek CMOS Mega"},
    {28, "VivoTek 2 Mega (1600X1200)", "VivoTek 2 Mega Camera"},
    {29, "VivoTek Mega CCD)", "VivoTek CCD Mega"},
    {30, "VivoTek VGA IP Cam", "VivoTek VGA (640X480)"},
    {33, "VivoTek VGA Camera MPEG-4 Compression", "VivoTek VGA (640X480) <<MPEG-4>>"},
    {35, "HUNT Mega CMOS (1280X1024) IP Camera", "HUNT Mega Camera"},
    {36, "IQEYE Mega Camera(1280X1024)", "IQEYE Mega Network Camera"},
    {37, "IQEYE 2 Mega Camera(1600X1200)", "IQEYE 2 Mega Network Camera"},
    {38, "IQEYE 3 Mega Camera(2048X1536)", "IQEYE 3 Mega Network Camera"},
    {39, "IQEYE 5 Mega Camera(2560X1920)", "IQEYE 5 Mega Network Camera"},
    {41, "IQEYE 510 Camera(720X480)", "IQEYE 510 Network Camera"},
    {49, "Arecont 5100 5 Mega", "Arecont 5100 Camera"},
    {50, "Arecont 3100 3 Mega", "Arecont 3100 Camera"},
    {51, "Arecont 2100 2 Mega", "Arecont 2100 Camera"},
    {52, "Arecont 1300 1.3 Mega", "Arecont 1300 Camera"},
    {53, "Arecont 3130 Day-Night", "Arecont 3130 Dual Day-Night"},
    {54, "Arecont 10MP Camera", "Arecont 10MP Camera"},
    {55, "HUNT 2 Mega CMOS (1600X1200)", "HUNT 2 Mega CMOS (1600X1200)"},
    {56, "HUNT 2 MEGA H264 Codec", "HUNT 2 Mega H264 Codec"},
    {61, "LUMENERA 5 Mega (575 Series)", "LUMENERA 5 Mega (575 Series)"},
    {62, "A-MTK Mega", "A-MTK Mega IP Cam"},
    {63, "A-MTK CCD Camera", "A-MTK CCD IP Cam"},
    {64, "A-MTK Video Server", "A-MTK Video Server"},
    {65, "A-MTK VGA Camera", "A-MTK VGA Resolution IP Cam"},
    {67, "Mobotix Q22 VGA (640 X 480)", "Mobitix Q22 VGA Camera"},
    {68, "Mobotix Q22M 2048 X 1536", "Mobitix Q22M 3 Mega IP Camera"},
    {69, "HUNT IP Camera Server(NTSC)720X480", "HUNT IP Camera Server(NTSC)"},
    {70, "HUNT IP Server(PAL)720X576", "HUNT IP Server(PAL)"},
    {71, "HUNT CCD Mega 1280 X 960", "HUNT CCD 1280 X 960"},
    {72, "StarDot XL 3 Mega", "StarDot CamXL 3MP"},
    {73, "StarDot XL 1 Mega", "StarDot CamXL 1MP"},
    {74, "StarDot XL640 VGA(640X480)", "StarDot XL640 VGA(640X480)"},
    {75, "StarDot NetCam 1MP(1280X960)", "StarDot NetCam 1MP(1280X960)"},
    {76, "StarDot NetCam VGA(640X480)", "StarDot NetCam VGA(640X480)"},
    {77, "StarDot SEC1 1MP", "StarDot SEC1 1Mega"},
    {78, "StarDot SEC3 3MP", "StarDot SEC3 3 Mega"},
    {79, "StarDot SEC5 5 MP", "StarDot SEC5 5 Mega"},
    {85, "Arecont 3100 1024X768 XGA", "Arecont 3100 1024X768 XGA"},
    {86, "Arecont 3100 XGA High Compression", "Arecont 3100 XGA High Compression"},
    {87, "Arecont 3100 XGA HIghest Compression", "Arecont 3100 XGA Highest Compression"},
    {90, "LUMENERA 640X480", "LUMENERA VGA 640X480"},
    {91, "LUMENERA HDTV 1920X1080", "LUMENERA HDTV 1920X1080 (259 Series)"},
    {92, "LUMENERA 11 Mega 11059", "LUMENERA 11 Mega 11059"},
    {110, "ACTi Mega Series", "ACTi CMOS Mega IP Cam"},
    {111, "ACTi Mega Series", "ACTi CCD 1280X960 Mega IP Cam"},
    {130, "HUNT VGA IP Camera", "HUNT VGA (640X480) Camera"},
    {131, "HUNT Mechanical PTZ Camera", "HUNT Mechanical PTZ Camera"},
    {132, "HUNT 3 Mega CMOS (2048X1536)", "HUNT 3 MEga CMOS (2048X1536)"},
    {133, "HUNT 5 Mega CMOS (2560X1920)", "HUNT 5 Mega CMOS (2560X1920)"},
    {150, "APPRO 640X480 Camera Series", "APPRO VGA 640X480 Series"},
    {151, "APPRO 720X480 Series", "APPRO NTSC 720X480 Series"},
    {152, "APPRO 720X576 Series", "APPRO PAL 720X576 Series"},
    {153, "APPRO 720X480 Series", "APPRO NTSC 720X480 Series"},
    {154, "APPRO 720X576 Series", "APPRO PAL 720X576 Series"},
    {155, "APPRO 1280X960 Mega Pixel Camera", "APPRO 1280X960 Mega CMOS"},
    {160, "AXIS VGA Camera 640X480 MPEG-4 Compression", "AXIS VGA (640X480) MPEG-4"},
    {198, "Canon VBC60 PTZ 320 X 240 Mode", "Canon VBC60 320 X 240"},
    {199, "Canon VBC60 PTZ 640 X 470 Mode", "Canon VBC60 640 X 480"},
    {220, "Balser VGA 640X480 Camera", "Basler VGA 1280X960 CCD"},
    {221, "Balser XGA 1024X768 Camera", "Basler XGA 1024X768 CCD"},
    {222, "Balser SXGA 1280X960 Camera", "Basler SXGA 1280X960 CCD"},
    {223, "Balser UXGA 1600X1200 Camera", "Basler UXGA 1600X1200 CCD"},
    {250, "DynaColor Mega Camera(MJPEG)", "DynaColor Mega Camera(MJPEG)"},
    {251, "DynaColor Mega Camera(H264 Mode)", "DynaColor Mega Camera(H264 Mode)"},
    {252, "DynaColor Mega Camera(MPEG4 Mode)", "DynaColor Mega Camera(MMPEG4 Mode)"},
    {253, "DynaColor 2 Mega Camera(MJPEG)", "DynaColor 2 Mega Camera(MJPEG)"},
    {254, "DynaColor 2 Mega Camera(MPEG4 Mode)", "DynaColor 2 Mega Camera(MMPEG4 Mode)"},
    {255, "DynaColor 2 Mega Camera(H264 Mode)", "DynaColor 2 Mega Camera(H264 Mode)"},
    {280, "Zavio 1 MEga 1280 X 1024", "Zavio Mega 1280X1024"},
    {300, "ProVideo SXGA 1280X1024 JPEG", "ProVideo SXGA 1280X1024 JPEG"},
    {301, "ProVideo UXGA 1600X1200 JPEG", "ProVideo UXGA 1600X1200 JPEG"},
    {302, "ProVideo SXGA 1280X1024 MPEG4", "ProVideo SXGA 1280X1024 MPEG4"},
    {303, "ProVideo UXGA 1600X1200 MPEG4", "ProVideo UXGA 1600X1200 MPEG4"},
    {320, "Wision UXGA 1600X1200 Camera", "Wision UXGA 1600X1200 CMOS"},
    {340, "HikVision 5MP 2592X1920 Camera", "HikVision 5MP 2592X1920 Camera"},
    {370, "Arlotto 5MP 2592X1920 Camera", "Arlotto 5MP 2592X1920"},
    {371, "Arlotto 2MP 1920X1080 Camera", "Arlotto 2MP 1920X1080"},
    {400, "Yoko 1MP 1280X1024 Camera", "Yoko 1MP 1280X1024"},
    {401, "Yoko 2MP 1920X1080 Camera", "Yoko 2MP 1920X1080"},
    {402, "Yoko 5MP 2592X1920 Camera", "Yoko 5MP 2592X1920"},
};

// Maps a null pointer to an empty string so null and empty compare equal, gtest can print either,
// and the emptiness check on secondName treats null as empty.
std::u16string Text(const char16_t* t) { return t ? std::u16string(t) : std::u16string(); }

// Checks every brand entry against kBrands, the key -1 terminator after the last entry, and that
// FindCameraBrand hands back table addresses for known keys and nullptr otherwise.
TEST(CatalogueTest, BrandTableHoldsThirtyMakersAndATerminator) {
    // ASSERT rather than EXPECT: if the counts differ the loop below would index g_cameraBrands
    // with keys the table may not have, so the test stops here.
    ASSERT_EQ(std::size(kBrands), static_cast<size_t>(kCameraBrandCount));
    for (const GoldenBrand& b : kBrands) {
        // Indexing by key assumes entry i holds key i; the next check confirms it.
        const CameraBrand& got = g_cameraBrands[b.key];
        EXPECT_EQ(got.key, b.key);
        // The streamed key is appended to the failure message, so a mismatch names the entry.
        EXPECT_STREQ(got.bitmapName, b.bitmap) << b.key;
        // Brand 0's name is replaced by a text of the language library only
        // while a picker runs; the table itself starts with its own.
        if (b.key != 0) {
            EXPECT_EQ(Text(got.displayName), Text(b.name)) << b.key;
        }
        // No entry carries a logo pointer in the table as tested here.
        EXPECT_EQ(got.logo, nullptr);
        // rfind with start position 0 can only match at offset 0, so this is a starts-with test; a
        // null address becomes an empty string, rfind returns npos and the check fails.
        EXPECT_EQ(Text(got.webAddress).rfind(u"http://", 0), 0u) << b.key;
        EXPECT_LT(Text(got.webAddress).size(), 60u);
        // Pointer equality: the lookup must return the entry inside g_cameraBrands, not some other
        // object with equal fields.
        EXPECT_EQ(FindCameraBrand(b.key), &got);
    }
    // The terminator sits at index kCameraBrandCount, one past the last maker, so the array has
    // kCameraBrandCount + 1 entries.
    EXPECT_EQ(g_cameraBrands[kCameraBrandCount].key, -1);
    EXPECT_EQ(FindCameraBrand(-1), nullptr);
    // 30 is one past the highest key 29; the lookup must miss rather than return the terminator.
    EXPECT_EQ(FindCameraBrand(30), nullptr);
}

TEST(CatalogueTest, RowsKeepTheirValuesIrregularOnesIncluded) {
    // kRows has 112 rows, so kCameraModelCount must be 112; ASSERT keeps the loop from reading
    // past a shorter table.
    ASSERT_EQ(std::size(kRows), static_cast<size_t>(kCameraModelCount));
    for (const GoldenRow& r : kRows) {
        const CameraModel& m = g_cameraModels[r.row];
        // Adds the row number to every failure raised during this iteration.
        SCOPED_TRACE(r.row);
        EXPECT_EQ(m.brandKey, r.brand);
        EXPECT_EQ(m.typeCode, r.type);
        EXPECT_EQ(m.sourceWidth, r.sourceWidth);
        EXPECT_EQ(m.sourceHeight, r.sourceHeight);
        EXPECT_EQ(m.referenceWidth, r.referenceWidth);
        EXPECT_EQ(m.referenceHeight, r.referenceHeight);
        EXPECT_EQ(m.httpPort, r.httpPort);
        EXPECT_EQ(m.videoPort, r.videoPort);
        EXPECT_EQ(m.thirdPort, r.thirdPort);
        EXPECT_EQ(Text(m.name), Text(r.name));
        // Every row needs a non-empty second name, though only rows 62 and 63 have that text
        // compared.
        EXPECT_FALSE(Text(m.secondName).empty());
        // The three reserved values are fixed at 1, 0, 0 for every row.
        EXPECT_EQ(m.reserved[0], 1);
        EXPECT_EQ(m.reserved[1], 0);
        EXPECT_EQ(m.reserved[2], 0);
        // Descriptions exist exactly for rows 14 to 81 and 97 to 111; rows 0 to 13 and 82 to 96
        // must have a null pointer, e.g. row 13 gives false and row 14 true.
        const bool described = (r.row >= 14 && r.row <= 81) || (r.row >= 97 && r.row <= 111);
        EXPECT_EQ(m.description != nullptr, described);
    }
    // Only this one description text is pinned; the others are checked just for presence.
    EXPECT_EQ(Text(g_cameraModels[14].description), u"Global-View 2 Mega 1600 X 1200 MJPEG");
    // The irregular values that belong to the table.
    EXPECT_EQ(g_cameraModels[13].sourceHeight, 480);
    // Each of these rows stores a size that differs from the size written in its name; the test
    // pins the stored number, e.g. 1526 for row 92.
    EXPECT_EQ(g_cameraModels[92].sourceHeight, 1526);
    EXPECT_EQ(g_cameraModels[99].sourceWidth, 1280);
    EXPECT_EQ(g_cameraModels[101].sourceHeight, 960);
    // Rows 62 and 63 share a type code and a second name although their sizes differ.
    EXPECT_EQ(Text(g_cameraModels[62].secondName), Text(g_cameraModels[63].secondName));
    // The doubled space is part of the stored text, so trimming or collapsing whitespace in the
    // table would fail this check.
    EXPECT_EQ(Text(g_cameraModels[7].name), u"Pelkar 832 839 PAL CCD  720X576");
    // The trailing space is kept as well.
    EXPECT_EQ(Text(g_cameraModels[13].name), u"Pelkar SVR 836 838 IP Server PAL ");
    // The row after the last model acts as an end marker whose name starts with a NUL character;
    // its name pointer must therefore be non-null.
    EXPECT_EQ(g_cameraModels[kCameraModelCount].name[0], u'\0');
}

TEST(CatalogueTest, RowsAreNumberedAndListedByBrand) {
    // NumberCameraModels returns the row count; the loop below then expects each row's index field
    // to equal its position, 0 to 111.
    EXPECT_EQ(NumberCameraModels(), kCameraModelCount);
    for (int i = 0; i < kCameraModelCount; ++i) EXPECT_EQ(g_cameraModels[i].index, i);

    std::vector<int> rows;
    // The callback runs once per row of brand 6 and the call returns that count; since brand 6
    // fills rows 0 to 13, the collected indices must come back as 0 to 13 in table order.
    EXPECT_EQ(ForEachModelOfBrand(6, [&](CameraModel* m) { rows.push_back(m->index); }), 14);
    for (int i = 0; i < 14; ++i) EXPECT_EQ(rows[i], i);
    // kAllBrandsKey matches every row, so all 112 rows are visited.
    EXPECT_EQ(ForEachModelOfBrand(kAllBrandsKey, [](CameraModel*) {}), kCameraModelCount);
    EXPECT_EQ(ForEachModelOfBrand(28, [](CameraModel*) {}), 0);  // BV Security has no model
}

TEST(CatalogueTest, BrandListEntriesNameTheirMakers) {
    // Expected picker entries in display order, which is not key order; entry texts are separate
    // from the brand display names, e.g. key 2's entry has a space before the parenthesis its
    // display name lacks, and keys 0 and 28 keep leading spaces.
    const struct {
        const char16_t* text;
        int key;
    } want[] = {{u"  List All", 0}, {u"Yudor", 8}, {u"iProSecu", 7}, {u"Pelkar", 6}, {u"VivoTek", 9},
                {u"AreCont Vision", 1}, {u"AXIS", 14}, {u"IQinVision (IQEye)", 2}, {u"Lumenera", 3},
                {u"ApproTech", 11}, {u"A-MTK", 12}, {u"ACTi", 13}, {u"StarDot", 10}, {u"Basler", 19},
                {u"Arlotto Comnet Inc.,", 26}, {u"Global-View", 21}, {u" BV Security", 28}, {u"hiQview", 22},
                {u"HUNT", 5}, {u"DynaColor", 16}, {u"Yoko Technology Group", 29}, {u"Canon", 18}};
    // The picker has 22 entries, fewer than the 30 makers.
    ASSERT_EQ(std::size(want), static_cast<size_t>(kBrandListEntryCount));
    // Collects the keys that have an entry, for the absence check after the loop.
    std::set<int> listed;
    for (int i = 0; i < kBrandListEntryCount; ++i) {
        EXPECT_EQ(Text(kBrandListEntries[i].text), Text(want[i].text));
        EXPECT_EQ(kBrandListEntries[i].brandKey, want[i].key);
        listed.insert(want[i].key);
    }
    // Makers without an entry show their models only under "List All".
    for (int key : {4, 15, 17, 20, 23, 24, 25, 27}) EXPECT_EQ(listed.count(key), 0u) << key;
}

TEST(CatalogueTest, DefaultNamesPerTypeCode) {
    // Checks the golden table itself; a missing or extra row changes this count before any lookup
    // runs.
    EXPECT_EQ(std::size(kNames), 99u);
    for (const GoldenNames& n : kNames) {
        // Value-initialised record; alias and location are then filled with "before", so passing
        // checks show the function wrote the texts rather than finding them already in the
        // buffers.
        CameraRecord r{};
        std::strcpy(r.alias, "before");
        std::strcpy(r.location, "before");
        // For each listed code both the type code and the two texts are expected to be replaced.
        SetDefaultModelNames(&r, n.type);
        EXPECT_EQ(r.cameraType, n.type);
        EXPECT_STREQ(r.alias, n.alias) << n.type;
        EXPECT_STREQ(r.location, n.location) << n.type;
    }
    // Fresh record for code 56, whose alias and location differ only in letter case; this record
    // is reused for the unknown-code checks below.
    CameraRecord r{};
    SetDefaultModelNames(&r, 56);
    EXPECT_STREQ(r.alias, "HUNT 2 MEGA H264 Codec");
    EXPECT_STREQ(r.location, "HUNT 2 Mega H264 Codec");
    // A type code without names keeps both texts but takes the code.
    std::strcpy(r.alias, "Gate");
    // Known texts set just before the unknown codes so any overwrite would show.
    std::strcpy(r.location, "Gate West");
    // 5 and 0 fall inside the covered range but have no row, 1018 lies above the highest code 402
    // and -1 is negative; in each case cameraType still takes the code while alias and location
    // stay "Gate" and "Gate West".
    for (int type : {5, 0, 1018, -1}) {
        SetDefaultModelNames(&r, type);
        EXPECT_EQ(r.cameraType, type);
        EXPECT_STREQ(r.alias, "Gate");
        EXPECT_STREQ(r.location, "Gate West");
    }
}

// Checks how ApplyCatalogueRow turns a row's reference size into the lens circle, and when it
// takes the row's HTTP port.
TEST(CatalogueTest, RowLaysOutTheLensCircle) {
    // In every case the expected values equal centerX = referenceWidth / 2, centerY = outer =
    // referenceHeight / 2 and inner = referenceHeight / 8 in integer division; row 95 with 320x240
    // gives 160, 120, 120, 30.
    const struct {
        int row;
        bool takePort;
        int port, centerX, centerY, outer, inner;
    } cases[] = {
        {0, true, 80, 320, 240, 240, 60},     // 640x480 reference
        {1, false, 80, 300, 240, 240, 60},    // 600x480
        {97, true, 8008, 320, 240, 240, 60},  // DynaColor: its own port
        {97, false, 80, 320, 240, 240, 60},   // ConfigureCCTV keeps port 80
        {95, true, 80, 160, 120, 120, 30},    // 320x240 reference
        {7, true, 80, 341, 240, 240, 60},     // 683 / 2 rounds down
    };
    // Each case starts from an empty record, so no result carries over from an earlier case.
    for (const auto& c : cases) {
        CameraRecord r{};
        // Port preset to 80: with takePort false the record keeps it, with takePort true it gets
        // the row's port; row 97 gives 8008 versus 80, while row 0 gives 80 either way because its
        // own port is 80.
        r.httpPort = 80;
        ApplyCatalogueRow(&r, g_cameraModels[c.row], c.takePort);
        SCOPED_TRACE(c.row);
        EXPECT_EQ(r.httpPort, c.port);
        EXPECT_EQ(r.centerX, c.centerX);
        EXPECT_EQ(r.centerY, c.centerY);
        EXPECT_EQ(r.outerRadius, c.outer);
        EXPECT_EQ(r.innerRadius, c.inner);
        // The source width and reference height are copied from the row unchanged.
        EXPECT_EQ(r.sourceWidth, g_cameraModels[c.row].sourceWidth);
        EXPECT_EQ(r.referenceHeight, g_cameraModels[c.row].referenceHeight);
        EXPECT_EQ(r.cameraType, 0);  // the type code comes with the default names
    }
}

}  // namespace
