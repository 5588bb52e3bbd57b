/*
 * Holds the camera catalogue as static tables and the few lookups and record writers built on
 * them. The brand table ends at a row whose key is -1 and the model table at a row whose name is
 * empty; the scans below stop on those end rows, not on a count, so a row placed after one of them
 * is never reached. Model rows name their brand by key and carry a type code, which
 * FindDefaultModelName looks up in the private alias table. SetDefaultModelNames and
 * ApplyCatalogueRow then fill a CameraRecord: the first with the type code, alias and location,
 * the second with the sizes, the HTTP port and the circle geometry derived from the reference
 * size. Every model row's index is 0 in the table and only NumberCameraModels assigns it, so code
 * that reads index relies on that call having run first.
 */
#include "config/camera_catalogue.h"

#include "core/view/record_text.h"

// Bitmaps are stored upper case and found ignoring case. The makers 4, 15,
// 17, 20 and 27 have no bitmap among the resources: their logo stays null.
CameraBrand g_cameraBrands[kCameraBrandCount + 1] = {
    {0, "_Zentri", u" Show All Cameras", u"http://www.zentri360.com", nullptr},
    {1, "_AreCont", u"AreCont Vision", u"http://www.arecontvision.com", nullptr},
    {2, "_IQEye", u"IQinVision(IQEye)", u"http://www.iqeye.com", nullptr},
    {3, "_Lumenera", u"Lumenera", u"http://www.lumenera.com", nullptr},
    {4, "_Mobotix", u"Mobotix", u"http://www.mobotix.com", nullptr},
    {5, "_Hunt", u"Hunt", u"http://www.huntcctv.com", nullptr},
    {6, "_Pelkar", u"PELKAr", u"http://www.pelkar.com", nullptr},
    {7, "_iProSecu", u"iProSecu", u"http://www.iprosecu.com", nullptr},
    {8, "_Yudor", u"Yudor", u"http://www.yudor.com", nullptr},
    {9, "_Vivo", u"VivoTek", u"http://www.vivotek.com", nullptr},
    {10, "_StarDot", u"StarDot (NetCam)", u"http://www.stardot.com", nullptr},
    {11, "_Appro", u"Appro", u"http://www.appro.com.tw", nullptr},
    {12, "_Amtk", u"A-MTK", u"http://www.a-mtk.com", nullptr},
    {13, "_Acti", u"ACTi", u"http://www.acti.com", nullptr},
    {14, "_Axis", u"AXIS", u"http://www.axis.com", nullptr},
    {15, "_Zot", u"ZOT", u"http://www.zot.com.tw", nullptr},
    {16, "_DYNACOLOR", u"DynaColor", u"http://www.dynacolor.com.tw", nullptr},
    {17, "_IngraSys", u"ingrasys", u"http://www.ingrasys.com", nullptr},
    {18, "_Canon", u"Canon", u"http://www.canon.com", nullptr},
    {19, "_Basler", u"Basler", u"http://www.baslerweb.com", nullptr},
    {20, "_Zavio", u"Zavio", u"http://www.zavio.com", nullptr},
    {21, "_Santex", u"Global-View", u"http://www.santex.com.tw", nullptr},
    {22, "_hiqview", u"hiQview", u"http://www.hiqview.com", nullptr},
    {23, "_Provideo", u"ProVideo", u"http://www.provideo.com.tw", nullptr},
    {24, "_Wision", u"ShenZhen Wision", u"http://www.wision.com", nullptr},
    {25, "_HikVision", u"HikVision", u"http://www.hikvision.com", nullptr},
    {26, "_Arlotto", u"Arlotto Comnet Inc.,", u"http://www.arlotto.com", nullptr},
    {27, "_Foscam", u"Foscam", u"http://www.foscam.com", nullptr},
    {28, "_BVSECURITY", u"BV Security", u"http://www.bvsecurity.com", nullptr},
    {29, "_YOKO", u"Yoko Technology Group", u"http://www.yokotech.com", nullptr},
    {-1, "", u"", u"", nullptr},
};

// The rows keep the catalogue's own irregular values: row 13 has an NTSC
// source under a PAL name, row 92 the source height 1526, rows 99 and 101
// a 1280x960 source under SXGA names, and rows 62 and 63 one second name.
// Fields: brand, description, name, second name, index, type code, HTTP
// port, video port, third port, source size, reference size, reserved.
CameraModel g_cameraModels[kCameraModelCount + 1] = {
    {6, nullptr,
     u"Pelkar 932M 934M 933M 954M 2 Mega CMOS(1600X1200)(MJPEG)",
     u"PELKAr: Pelkar 932M 934M 933M 954M 2 Mega CMOS(1600X1200)(MJPEG)",
     0, 55, 80, 80, 80, 1600, 1200, 640, 480, {1, 0, 0}},  // 0
    {6, nullptr,
     u"Pelkar 838 834 833 CMOS Mega(1280X1024)",
     u"PELKAr: Pelkar 838 834 833 CMOS Mega(1280X1024)",
     0, 35, 80, 80, 80, 1280, 1024, 600, 480, {1, 0, 0}},  // 1
    {6, nullptr,
     u"Pelkar 854M 853M CMOS Mega(1280X1024)",
     u"PELKAr: Pelkar 854M 853M CMOS Mega(1280X1024)",
     0, 35, 80, 80, 80, 1280, 1024, 600, 480, {1, 0, 0}},  // 2
    {6, nullptr,
     u"Pelkar CAM 858M CCD Mega (1280X960)",
     u"PELKAr: Pelkar CAM 858M CCD Mega (1280X960)",
     0, 71, 80, 80, 80, 1280, 960, 640, 480, {1, 0, 0}},  // 3
    {6, nullptr,
     u"Pelkar Pan-Tilt-Zoom Cameras (Mechanical PTZ)",
     u"PELKAr: Pelkar Pan-Tilt-Zoom Cameras (Mechanical PTZ)",
     0, 131, 80, 80, 80, 640, 480, 640, 480, {1, 0, 0}},  // 4
    {6, nullptr,
     u"Pelkar 835 851 CMOS VGA 640X480",
     u"PELKAr: Pelkar 835 851 CMOS VGA 640X480",
     0, 130, 80, 80, 80, 640, 480, 640, 480, {1, 0, 0}},  // 5
    {6, nullptr,
     u"Pelkar 832 839 NTSC CCD 720X480",
     u"PELKAr: Pelkar 832 839 NTSC CCD 720X480",
     0, 69, 80, 80, 80, 720, 480, 570, 480, {1, 0, 0}},  // 6
    {6, nullptr,
     u"Pelkar 832 839 PAL CCD  720X576",
     u"PELKAr: Pelkar 832 839 PAL CCD  720X576",
     0, 70, 80, 80, 80, 720, 576, 683, 480, {1, 0, 0}},  // 7
    {6, nullptr,
     u"Pelkar 831 830 NTSC CCD 720X480",
     u"PELKAr: Pelkar 831 830 NTSC CCD 720X480",
     0, 69, 80, 80, 80, 720, 480, 570, 480, {1, 0, 0}},  // 8
    {6, nullptr,
     u"Pelkar 831 830 PAL CCD 720X576",
     u"PELKAr: Pelkar 831 830 PAL CCD 720X576",
     0, 70, 80, 80, 80, 720, 576, 683, 480, {1, 0, 0}},  // 9
    {6, nullptr,
     u"Pelkar 874 870 NTSC IR 720X480",
     u"PELKAr: Pelkar 874 870 NTSC IR 720X480",
     0, 69, 80, 80, 80, 720, 480, 570, 480, {1, 0, 0}},  // 10
    {6, nullptr,
     u"Pelkar 874 870 PAL IR 720X576",
     u"PELKAr: Pelkar 874 870 PAL IR 720X576",
     0, 70, 80, 80, 80, 720, 576, 683, 480, {1, 0, 0}},  // 11
    {6, nullptr,
     u"Pelkar SVR 836 838 IP Server NTSC",
     u"PELKAr: Pelkar SVR 836 838 IP Server NTSC",
     0, 69, 80, 80, 80, 720, 480, 570, 480, {1, 0, 0}},  // 12
    {6, nullptr,
     u"Pelkar SVR 836 838 IP Server PAL ",
     u"PELKAr: Pelkar SVR 836 838 IP Server PAL ",
     0, 70, 80, 80, 80, 720, 480, 683, 480, {1, 0, 0}},  // 13
    {21, u"Global-View 2 Mega 1600 X 1200 MJPEG",
     u"Global-View 2 Mega CMOS(1600X1200)",
     u"Global-View: Global-View 2 Mega CMOS(1600X1200)",
     0, 55, 80, 80, 80, 1600, 1200, 640, 480, {1, 0, 0}},  // 14
    {21, u"Global-View Mega 1280 X 1024 MJPEG",
     u"Global-View Mega CMOS Series(1280X1024)",
     u"Global-View: Global-View Mega CMOS Series(1280X1024)",
     0, 35, 80, 80, 80, 1280, 1024, 600, 480, {1, 0, 0}},  // 15
    {21, u"Global-View Mega 1280 X 960 MJPEG",
     u"Global-View Mega CCD (1280X960)",
     u"Global-View: Global-View Mega CCD (1280X960)",
     0, 71, 80, 80, 80, 1280, 960, 640, 480, {1, 0, 0}},  // 16
    {21, u"Global-View Mechanical PTZ 640 X 480 MJPEG",
     u"Global-View Mechanical PTZ Series",
     u"Global-View: Global-View Mechanical PTZ Series",
     0, 131, 80, 80, 80, 640, 480, 640, 480, {1, 0, 0}},  // 17
    {21, u"Global-View NTSC D1 720 X 480 MJPEG",
     u"Global-View NTSC 720X480 Camera Series",
     u"Global-View: Global-View NTSC 720X480 Camera Series",
     0, 69, 80, 80, 80, 720, 480, 570, 480, {1, 0, 0}},  // 18
    {21, u"Global-View PAL D1 720 X 576 MJPEG",
     u"Global-View PAL CCD 720X576 Camera",
     u"Global-View: Global-View PAL CCD 720X576 Camera",
     0, 70, 80, 80, 80, 720, 576, 683, 480, {1, 0, 0}},  // 19
    {21, u"Global-View VGA 640 X 480 MJPEG",
     u"Global-View VGA CMOS Camera Series(640X480)",
     u"Global-View: Global-View VGA CMOS Camera Series(640X480)",
     0, 130, 80, 80, 80, 640, 480, 640, 480, {1, 0, 0}},  // 20
    {22, u"hiQview 2 Mega 1600 X 1200 MJPEG",
     u"hiQview 2 Mega 1600X1200 M-JPEG",
     u"hiQview: hiQview 2 Mega 1600X1200 M-JPEG",
     0, 55, 80, 80, 80, 1600, 1200, 640, 480, {1, 0, 0}},  // 21
    {22, u"hiQview Mega 1280 X 1024 MJPEG",
     u"hiQview Mega CMOS Series(1280X1024)",
     u"hiQview: hiQview Mega CMOS Series(1280X1024)",
     0, 35, 80, 80, 80, 1280, 1024, 600, 480, {1, 0, 0}},  // 22
    {22, u"hiQview NTSC D1 720 X 480 MJPEG",
     u"hiQview NTSC 720X480 Camera Series",
     u"hiQview: hiQview NTSC 720X480 Camera Series",
     0, 69, 80, 80, 80, 720, 480, 570, 480, {1, 0, 0}},  // 23
    {22, u"hiQview PAL D1 720 X 576 MJPEG",
     u"hiQview PAL CCD 720X576 Camera",
     u"hiQview: hiQview PAL CCD 720X576 Camera",
     0, 70, 80, 80, 80, 720, 576, 683, 480, {1, 0, 0}},  // 24
    {8, u"Yudor 2 Mega 1600 X 1200 MJPEG",
     u"Yudor 2 Mega 1600X1200 MJPEG Codec",
     u"Yudor: Yudor 2 Mega 1600X1200 MJPEG Codec",
     0, 55, 80, 80, 80, 1600, 1200, 640, 480, {1, 0, 0}},  // 25
    {8, u"Yudor Mega 1280 X 1024 MJPEG",
     u"Yudor Mega CMOS Series(1280X1024)",
     u"Yudor: Yudor Mega CMOS Series(1280X1024)",
     0, 35, 80, 80, 80, 1280, 1024, 600, 480, {1, 0, 0}},  // 26
    {8, u"Yudor Mega 1280 X 960 MJPEG",
     u"Yudor Mega CCD (1280X960)",
     u"Yudor: Yudor Mega CCD (1280X960)",
     0, 71, 80, 80, 80, 1280, 960, 640, 480, {1, 0, 0}},  // 27
    {8, u"Yudor Mechanical PTZ 640 X 480 MJPEG",
     u"Yudor Pan-Tilt-Zoom Camera (Mechanical PTZ)",
     u"Yudor: Yudor Pan-Tilt-Zoom Camera (Mechanical PTZ)",
     0, 131, 80, 80, 80, 640, 480, 640, 480, {1, 0, 0}},  // 28
    {8, u"Yudor NTSC D1 720 X 480 MJPEG",
     u"Yudor NTSC CCD 720X480 Camera IP Server Series",
     u"Yudor: Yudor NTSC CCD 720X480 Camera IP Server Series",
     0, 69, 80, 80, 80, 720, 480, 570, 480, {1, 0, 0}},  // 29
    {8, u"Yudor PAL D1 720 X 576 MJPEG",
     u"Yudor PAL CCD 720X576 Camera IP Server Series",
     u"Yudor: Yudor PAL CCD 720X576 Camera IP Server Series",
     0, 70, 80, 80, 80, 720, 576, 683, 480, {1, 0, 0}},  // 30
    {8, u"Yudor VGA 640 X 480 MJPEG",
     u"Yudor VGA CMOS Camera Series(640X480)",
     u"Yudor: Yudor VGA CMOS Camera Series(640X480)",
     0, 130, 80, 80, 80, 640, 480, 640, 480, {1, 0, 0}},  // 31
    {7, u"iProSecu 2 Mega 1600 X 1200 MJPEG",
     u"iProSecu 2 Mega 1600X1200 M-JPEG",
     u"iProSecu: iProSecu 2 Mega 1600X1200 M-JPEG",
     0, 55, 80, 80, 80, 1600, 1200, 640, 480, {1, 0, 0}},  // 32
    {7, u"iProSecu Mega 1280 X 1024 MJPEG",
     u"iProSecu Mega CMOS(1280X1024)",
     u"iProSecu: iProSecu Mega CMOS(1280X1024)",
     0, 35, 80, 80, 80, 1280, 1024, 600, 480, {1, 0, 0}},  // 33
    {7, u"iProSecu Mega 1280 X 960 MJPEG",
     u"iProSecu Mega CCD (1280X960)",
     u"iProSecu: iProSecu Mega CCD (1280X960)",
     0, 71, 80, 80, 80, 1280, 960, 640, 480, {1, 0, 0}},  // 34
    {7, u"iProSecu Mechanical PTZ 640 X 480 MJPEG",
     u"iProSecu Pan-Tilt-Zoom Camera (Mechanical PTZ)",
     u"iProSecu: iProSecu Pan-Tilt-Zoom Camera (Mechanical PTZ)",
     0, 131, 80, 80, 80, 640, 480, 640, 480, {1, 0, 0}},  // 35
    {7, u"iProSecu NTSC D1 720 X 480 MJPEG",
     u"iProSecu NTSC CCD 720X480 Camera IP Server Series",
     u"iProSecu: iProSecu NTSC CCD 720X480 Camera IP Server Series",
     0, 69, 80, 80, 80, 720, 480, 570, 480, {1, 0, 0}},  // 36
    {7, u"iProSecu PAL D1 720 X 576 MJPEG",
     u"iProSecu PAL CCD 720X576 Camera IP Server Series",
     u"iProSecu: iProSecu PAL CCD 720X576 Camera IP Server Series",
     0, 70, 80, 80, 80, 720, 576, 683, 480, {1, 0, 0}},  // 37
    {7, u"iProSecu VGA 640 X 480 MJPEG",
     u"iProSecu VGA CMOS Camera Series(640X480)",
     u"iProSecu: iProSecu VGA CMOS Camera Series(640X480)",
     0, 130, 80, 80, 80, 640, 480, 640, 480, {1, 0, 0}},  // 38
    {5, u"HUNT 2 Mega 1600 X 1200 MJPEG",
     u"HUNT 2 Mega (1600X1200) M-JPEG",
     u"Hunt: HUNT 2 Mega (1600X1200) M-JPEG",
     0, 55, 80, 80, 80, 1600, 1200, 640, 480, {1, 0, 0}},  // 39
    {5, u"HUNT Mega 1280 X 1024 MJPEG",
     u"HUNT Mega CMOS Camera Series(1280X1024)",
     u"Hunt: HUNT Mega CMOS Camera Series(1280X1024)",
     0, 35, 80, 80, 80, 1280, 1024, 600, 480, {1, 0, 0}},  // 40
    {5, u"HUNT Mega 1280 X 960 MJPEG",
     u"HUNT W685 CCD Mega 1280X960 Series",
     u"Hunt: HUNT W685 CCD Mega 1280X960 Series",
     0, 71, 80, 80, 80, 1280, 960, 640, 480, {1, 0, 0}},  // 41
    {5, u"HUNT Mechanical PTZ 640 X 480 MJPEG",
     u"HUNT Pan-Tilt-Zoom Camera (Mechanical PTZ)",
     u"Hunt: HUNT Pan-Tilt-Zoom Camera (Mechanical PTZ)",
     0, 131, 80, 80, 80, 640, 480, 640, 480, {1, 0, 0}},  // 42
    {5, u"HUNT NTSC D1 720 X 480 MJPEG",
     u"HUNT NTSC CCD 720X480 Camera IP Server Series",
     u"Hunt: HUNT NTSC CCD 720X480 Camera IP Server Series",
     0, 69, 80, 80, 80, 720, 480, 570, 480, {1, 0, 0}},  // 43
    {5, u"HUNT PAL D1 720 X 576 MJPEG",
     u"HUNT PAL CCD 720X576 Camera IP Server Series",
     u"Hunt: HUNT PAL CCD 720X576 Camera IP Server Series",
     0, 70, 80, 80, 80, 720, 576, 683, 480, {1, 0, 0}},  // 44
    {5, u"HUNT VGA 640 X 480 MJPEG",
     u"HUNT VGA CMOS Camera Series(640X480)",
     u"Hunt: HUNT VGA CMOS Camera Series(640X480)",
     0, 130, 80, 80, 80, 640, 480, 640, 480, {1, 0, 0}},  // 45
    {13, u"ACTi Mega 1280 X 1024 MJPEG",
     u"ACTi CMOS Mega Series(1280X1024)",
     u"ACTi: ACTi CMOS Mega Series(1280X1024)",
     0, 110, 80, 6002, 80, 1280, 1024, 600, 480, {1, 0, 0}},  // 46
    {13, u"ACTi Mega 1280 X 960 MJPEG",
     u"ACTi CCD Mega Series(1280X960)",
     u"ACTi: ACTi CCD Mega Series(1280X960)",
     0, 111, 80, 6002, 80, 1280, 960, 640, 480, {1, 0, 0}},  // 47
    {14, u"AXIS Mega 1280 X 1024 JPEG",
     u"AXIS CMOS Mega(1280X1024)(JPEG)",
     u"AXIS: AXIS CMOS Mega(1280X1024)(JPEG)",
     0, 12, 80, 80, 80, 1280, 1024, 600, 480, {1, 0, 0}},  // 48
    {14, u"AXIS 2 Mega 1600 X 1200 JPEG",
     u"AXIS 2 Mega(1600X1200)(JPEG)",
     u"AXIS: AXIS 2 Mega(1600X1200)(JPEG)",
     0, 13, 80, 80, 80, 1600, 1200, 640, 480, {1, 0, 0}},  // 49
    {14, u"AXIS HDTV 720P 1280 X 720 JPEG",
     u"AXIS HDTV 720P(1280X720)(JPEG)",
     u"AXIS: AXIS HDTV 720P(1280X720)(JPEG)",
     0, 3, 80, 80, 80, 1280, 720, 853, 480, {1, 0, 0}},  // 50
    {14, u"AXIS HDTV 1080P 1920 X 1080 JPEG",
     u"AXIS HDTV 1080P(1920X1080)(JPEG)",
     u"AXIS: AXIS HDTV 1080P(1920X1080)(JPEG)",
     0, 4, 80, 80, 80, 1920, 1080, 853, 480, {1, 0, 0}},  // 51
    {14, u"AXIS VGA 640 X 480 JPEG",
     u"AXIS VGA (640X480)(JPEG)",
     u"AXIS: AXIS VGA (640X480)(JPEG)",
     0, 10, 80, 80, 80, 640, 480, 640, 480, {1, 0, 0}},  // 52
    {14, u"AXIS NTSC 704 X 480 JPEG",
     u"AXIS NTSC (704 X 480) Camera(JPEG)",
     u"AXIS: AXIS NTSC (704 X 480) Camera(JPEG)",
     0, 1, 80, 80, 80, 704, 480, 600, 480, {1, 0, 0}},  // 53
    {14, u"AXIS PAL 704 X 576 JPEG",
     u"AXIS PAL (704X576) Camera(JPEG)",
     u"AXIS: AXIS PAL (704X576) Camera(JPEG)",
     0, 11, 80, 80, 80, 704, 576, 683, 480, {1, 0, 0}},  // 54
    {14, u"AXIS Mega 1280 X 800 JPEG",
     u"AXIS 1 Mega (1280X800) Camera(JPEG)",
     u"AXIS: AXIS 1 Mega (1280X800) Camera(JPEG)",
     0, 6, 80, 80, 80, 1280, 800, 768, 480, {1, 0, 0}},  // 55
    {14, u"AXIS SVGA 800 X 600 JPEG",
     u"AXIS SVGA (800X600) Camera(JPEG)",
     u"AXIS: AXIS SVGA (800X600) Camera(JPEG)",
     0, 7, 80, 80, 80, 800, 600, 640, 480, {1, 0, 0}},  // 56
    {2, u"IQEye510 Wide VGA 752 X 480 MJPEG",
     u"IQEye510 (752 X 480)",
     u"IQinVision(IQEye): IQEye510 (752 X 480)",
     0, 41, 80, 80, 80, 752, 480, 720, 480, {1, 0, 0}},  // 57
    {2, u"IQEye Mega 1280 X 1024 MJPEG",
     u"IQEye Mega Pixel Camera (1280 X 1024)",
     u"IQinVision(IQEye): IQEye Mega Pixel Camera (1280 X 1024)",
     0, 36, 80, 80, 80, 1280, 1024, 600, 480, {1, 0, 0}},  // 58
    {2, u"IQEye 2 Mega 1600 X 1200 MJPEG",
     u"IQEye 2 Mega (1600 X 1200)",
     u"IQinVision(IQEye): IQEye 2 Mega (1600 X 1200)",
     0, 37, 80, 80, 80, 1600, 1200, 640, 480, {1, 0, 0}},  // 59
    {2, u"IQEye 3 Mega 2048 X 1536 MJPEG",
     u"IQEye 3 Mega (2048 X 1536)",
     u"IQinVision(IQEye): IQEye 3 Mega (2048 X 1536)",
     0, 38, 80, 80, 80, 2048, 1536, 640, 480, {1, 0, 0}},  // 60
    {2, u"IQEye 5 Mega 2560 X 1920 MJPEG",
     u"IQEye 5 Mega (2560 X 1920)",
     u"IQinVision(IQEye): IQEye 5 Mega (2560 X 1920)",
     0, 39, 80, 80, 80, 2560, 1920, 640, 480, {1, 0, 0}},  // 61
    {1, u"Arecont 5 Mega 2592 X 1944 MJPEG",
     u"Arecont 5 Mega(2592X1944)",
     u"AreCont Vision: Arecont 5 Mega AV5100 Series",
     0, 49, 80, 80, 80, 2592, 1944, 640, 480, {1, 0, 0}},  // 62
    {1, u"Arecont 5 Mega 2560 X 1920 MJPEG",
     u"Arecont 5 Mega(2560X1920)",
     u"AreCont Vision: Arecont 5 Mega AV5100 Series",
     0, 49, 80, 80, 80, 2560, 1920, 640, 480, {1, 0, 0}},  // 63
    {1, u"Arecont 3 Mega 2048 X 1536 MJPEG",
     u"Arecont 3 Mega QXGA(2048X1536)",
     u"AreCont Vision: Arecont 3 Mega QXGA(2048X1536)",
     0, 50, 80, 80, 80, 2048, 1536, 640, 480, {1, 0, 0}},  // 64
    {1, u"Arecont 2 Mega 1600 X 1200 MJPEG",
     u"Arecont 2 Mega UXGA (1600X1200)",
     u"AreCont Vision: Arecont 2 Mega UXGA (1600X1200)",
     0, 51, 80, 80, 80, 1600, 1200, 640, 480, {1, 0, 0}},  // 65
    {1, u"Arecont Mega 1280 X 1024 MJPEG",
     u"Arecont SXGA Mega(1280X1024)",
     u"AreCont Vision: Arecont SXGA Mega(1280X1024)",
     0, 52, 80, 80, 80, 1280, 1024, 600, 480, {1, 0, 0}},  // 66
    {1, u"Arecont 10 Mega 3648 X 2752 MJPEG",
     u"Arecont 10MP (3648X2752)",
     u"AreCont Vision: Arecont 10MP (3648X2752)",
     0, 54, 80, 80, 80, 3648, 2752, 636, 480, {1, 0, 0}},  // 67
    {3, u"Lumenera NTSC D1 720 X 480 MJPEG",
     u"Lumenera 045 Series 720X480",
     u"Lumenera: Lumenera 045 Series 720X480",
     0, 19, 80, 80, 80, 720, 480, 570, 480, {1, 0, 0}},  // 68
    {3, u"Lumenera VGA 640 X 480 MJPEG",
     u"Lumenera 075 Series 640X480",
     u"Lumenera: Lumenera 075 Series 640X480",
     0, 19, 80, 80, 80, 640, 480, 640, 480, {1, 0, 0}},  // 69
    {3, u"Lumenera Mega 1376 X 1032 MJPEG",
     u"Lumenera 165 Series Camera",
     u"Lumenera: Lumenera 165 Series Camera",
     0, 20, 80, 80, 80, 1376, 1032, 640, 480, {1, 0, 0}},  // 70
    {3, u"Lumenera Mega 1280 X 1024 MJPEG",
     u"Lumenera 175 Series Camera",
     u"Lumenera: Lumenera 175 Series Camera",
     0, 16, 80, 80, 80, 1280, 1024, 640, 480, {1, 0, 0}},  // 71
    {3, u"Lumenera 2 Mega 1600 X 1200 MJPEG",
     u"Lumenera 275 IP Camera",
     u"Lumenera: Lumenera 275 IP Camera",
     0, 17, 80, 80, 80, 1600, 1200, 640, 480, {1, 0, 0}},  // 72
    {3, u"Lumenera 3 Mega 2048 X 1536 MJPEG",
     u"Lumenera 375 IP Camera",
     u"Lumenera: Lumenera 375 IP Camera",
     0, 18, 80, 80, 80, 2048, 1536, 640, 480, {1, 0, 0}},  // 73
    {3, u"Lumenera 5 Mega 2560 X 1920 MJPEG",
     u"Lumenera 575 IP Camera",
     u"Lumenera: Lumenera 575 IP Camera",
     0, 61, 80, 80, 80, 2560, 1920, 640, 480, {1, 0, 0}},  // 74
    {3, u"Lumenera HDTV 1080P 1920 X 1080 MJPEG",
     u"Lumenera 259 HDTV IP Camera",
     u"Lumenera: Lumenera 259 HDTV IP Camera",
     0, 91, 80, 80, 80, 1920, 1080, 853, 480, {1, 0, 0}},  // 75
    {3, u"Lumenera 11 Mega 4000 X 2656 MJPEG",
     u"Lumenera 11059 11 Mega Camera",
     u"Lumenera: Lumenera 11059 11 Mega Camera",
     0, 91, 80, 80, 80, 4000, 2656, 853, 480, {1, 0, 0}},  // 76
    {9, u"VivoTek 2 Mega 1600 X 1200 MJPEG",
     u"VivoTek IP7161 7160 2 Mega IP Cam",
     u"VivoTek: VivoTek IP7161 7160 2 Mega IP Cam",
     0, 28, 80, 80, 80, 1600, 1200, 640, 480, {1, 0, 0}},  // 77
    {11, u"Appro VGA 640 X 480 MJPEG",
     u"Appro VGA(640*480) IP CAM",
     u"Appro: Appro VGA(640*480) IP CAM",
     0, 151, 80, 80, 80, 640, 480, 640, 480, {1, 0, 0}},  // 78
    {11, u"Appro NTSC D1 720 X 480 MJPEG",
     u"Appro NTSC(720*480) IP Server",
     u"Appro: Appro NTSC(720*480) IP Server",
     0, 151, 80, 80, 80, 720, 480, 570, 480, {1, 0, 0}},  // 79
    {11, u"Appro PAL D1 720 X 576 MJPEG",
     u"Appro PAL(720*576) IP Server",
     u"Appro: Appro PAL(720*576) IP Server",
     0, 152, 80, 80, 80, 720, 576, 683, 480, {1, 0, 0}},  // 80
    {11, u"Appro Mega 1280 X 960 MJPEG",
     u"Appro Mega(1280X960) IP CAM",
     u"Appro: Appro Mega(1280X960) IP CAM",
     0, 155, 80, 80, 80, 1280, 960, 640, 480, {1, 0, 0}},  // 81
    {12, nullptr,
     u"A-MTK CMOS Mega 1280 X 1204 JPEG",
     u"A-MTK: A-MTK CMOS Mega 1280 X 1204 JPEG",
     0, 62, 80, 80, 80, 1280, 1024, 600, 480, {1, 0, 0}},  // 82
    {12, nullptr,
     u"A-MTK AM3110 AM3120 VGA",
     u"A-MTK: A-MTK AM3110 AM3120 VGA",
     0, 65, 80, 80, 80, 640, 480, 640, 480, {1, 0, 0}},  // 83
    {12, nullptr,
     u"A-MTK Video Serer 6121",
     u"A-MTK: A-MTK Video Serer 6121",
     0, 64, 80, 80, 80, 640, 480, 640, 480, {1, 0, 0}},  // 84
    {12, nullptr,
     u"A-MTK Video Serer 6221",
     u"A-MTK: A-MTK Video Serer 6221",
     0, 64, 80, 80, 80, 704, 480, 600, 480, {1, 0, 0}},  // 85
    {12, nullptr,
     u"A-MTK CCD Series NTSC PAL",
     u"A-MTK: A-MTK CCD Series NTSC PAL",
     0, 63, 80, 80, 80, 704, 480, 600, 480, {1, 0, 0}},  // 86
    {10, nullptr,
     u"StarDot SEC1 Mega(1296X976)",
     u"StarDot (NetCam): StarDot SEC1 Mega(1296X976)",
     0, 77, 80, 80, 80, 1296, 976, 640, 480, {1, 0, 0}},  // 87
    {10, nullptr,
     u"StarDot SEC3 Mega(2048X1536)",
     u"StarDot (NetCam): StarDot SEC3 Mega(2048X1536)",
     0, 78, 80, 80, 80, 2048, 1536, 640, 480, {1, 0, 0}},  // 88
    {10, nullptr,
     u"StarDot SEC5 Mega(2592X1944)",
     u"StarDot (NetCam): StarDot SEC5 Mega(2592X1944)",
     0, 79, 80, 80, 80, 2592, 1944, 640, 480, {1, 0, 0}},  // 89
    {10, nullptr,
     u"StarDot XL1 Mega(1344X1024)",
     u"StarDot (NetCam): StarDot XL1 Mega(1344X1024)",
     0, 73, 80, 80, 80, 1344, 1024, 640, 480, {1, 0, 0}},  // 90
    {10, nullptr,
     u"StarDot XL640 VGA(640X480)",
     u"StarDot (NetCam): StarDot XL640 VGA(640X480)",
     0, 74, 80, 80, 80, 640, 480, 640, 480, {1, 0, 0}},  // 91
    {10, nullptr,
     u"StarDot XL3 3 Mega(2048X1536)",
     u"StarDot (NetCam): StarDot XL3 3 Mega(2048X1536)",
     0, 72, 80, 80, 80, 2048, 1526, 640, 480, {1, 0, 0}},  // 92
    {10, nullptr,
     u"StarDot NetCam VGA(640X480)",
     u"StarDot (NetCam): StarDot NetCam VGA(640X480)",
     0, 76, 80, 80, 80, 640, 480, 640, 480, {1, 0, 0}},  // 93
    {10, nullptr,
     u"StarDot NetCam 1MP(1280X960)",
     u"StarDot (NetCam): StarDot NetCam 1MP(1280X960)",
     0, 75, 80, 80, 80, 1280, 960, 640, 480, {1, 0, 0}},  // 94
    {18, nullptr,
     u"Canon VBC60 PTZ(320X240 Mode)",
     u"Canon: Canon VBC60 PTZ(320X240 Mode)",
     0, 198, 80, 80, 80, 320, 240, 320, 240, {1, 0, 0}},  // 95
    {18, nullptr,
     u"Canon VBC60 PTZ(640X480 Mode)",
     u"Canon: Canon VBC60 PTZ(640X480 Mode)",
     0, 199, 80, 80, 80, 640, 480, 640, 480, {1, 0, 0}},  // 96
    {16, u"DynaColor Mega 1280 X 960 MJPEG",
     u"DynaColor Mega (MJPEG)",
     u"DynaColor: DynaColor Mega (MJPEG)",
     0, 250, 8008, 554, 554, 1280, 960, 640, 480, {1, 0, 0}},  // 97
    {16, u"DynaColor HDTV 1080P 1920 X 1080 MJPEG",
     u"DynaColor 2 Mega (MJPEG)",
     u"DynaColor: DynaColor 2 Mega (MJPEG)",
     0, 253, 8008, 554, 554, 1920, 1080, 853, 480, {1, 0, 0}},  // 98
    {23, u"ProVideo Mega 1280 X 960 JPEG",
     u"ProVideo SXGA (1280X1024) JPEG",
     u"ProVideo: ProVideo SXGA (1280X1024) JPEG",
     0, 300, 80, 80, 80, 1280, 960, 600, 480, {1, 0, 0}},  // 99
    {23, u"ProVideo 2 Mega 1600 X 1200 JPEG",
     u"ProVideo VXGA (1600X1200) JPEG",
     u"ProVideo: ProVideo VXGA (1600X1200) JPEG",
     0, 301, 80, 80, 80, 1600, 1200, 640, 480, {1, 0, 0}},  // 100
    {23, u"ProVideo Mega 1280 X 960 MPEG4",
     u"ProVideo SXGA (1280X1024) MPEG4",
     u"ProVideo: ProVideo SXGA (1280X1024) MPEG4",
     0, 302, 80, 80, 80, 1280, 960, 600, 480, {1, 0, 0}},  // 101
    {23, u"ProVideo 2 Mega 1600 X 1200 MPEG4",
     u"ProVideo VXGA (1600X1200) MPEG4",
     u"ProVideo: ProVideo VXGA (1600X1200) MPEG4",
     0, 303, 80, 80, 80, 1600, 1200, 640, 480, {1, 0, 0}},  // 102
    {26, u"Arlotto 5 Mega 2592 X 1920 MJPEG",
     u"Arlotto 5MP (2592X1920) IP CAM",
     u"Arlotto Comnet Inc.,: Arlotto 5MP (2592X1920) IP CAM",
     0, 370, 80, 80, 80, 2592, 1920, 648, 480, {1, 0, 0}},  // 103
    {26, u"Arlotto HDTV 1080P 1920 X 1080 MJPEG",
     u"Arlotto 2MP (1920X1080) IP CAM",
     u"Arlotto Comnet Inc.,: Arlotto 2MP (1920X1080) IP CAM",
     0, 371, 80, 80, 80, 1920, 1080, 853, 480, {1, 0, 0}},  // 104
    {19, u"Basler VGA 640 X 480 MJPEG",
     u"Basler VGA (640X480) IP CAM",
     u"Basler: Basler VGA (640X480) IP CAM",
     0, 220, 80, 80, 80, 640, 480, 640, 480, {1, 0, 0}},  // 105
    {19, u"Basler XGA 1024 X 768 MJPEG",
     u"Basler XGA (1024X768) IP CAM",
     u"Basler: Basler XGA (1024X768) IP CAM",
     0, 221, 80, 80, 80, 1024, 768, 640, 480, {1, 0, 0}},  // 106
    {19, u"Basler Mega 1280 X 960 MJPEG",
     u"Basler SXGA (1280X960) IP CAM",
     u"Basler: Basler SXGA (1280X960) IP CAM",
     0, 222, 80, 80, 80, 1280, 960, 640, 480, {1, 0, 0}},  // 107
    {19, u"Basler 2 Mega 1600 X 1200 MJPEG",
     u"Basler VGA (1600X1200) IP CAM",
     u"Basler: Basler VGA (1600X1200) IP CAM",
     0, 223, 80, 80, 80, 1600, 1200, 640, 480, {1, 0, 0}},  // 108
    {29, u"Yoko 5 Mega 2592 X 1920 MJPEG",
     u"Yoko 5MP (2592X1920) IP CAM",
     u"Yoko Technology Group: Yoko 5MP (2592X1920) IP CAM",
     0, 402, 80, 80, 80, 2592, 1920, 648, 480, {1, 0, 0}},  // 109
    {29, u"Yoko HDTV 1080P 1920 X 1080 MJPEG",
     u"Yoko 2MP (1920X1080) IP CAM",
     u"Yoko Technology Group: Yoko 2MP (1920X1080) IP CAM",
     0, 401, 80, 80, 80, 1920, 1080, 853, 480, {1, 0, 0}},  // 110
    {29, u"Yoko Mega 1280 X 1024 MJPEG",
     u"Yoko MP (1280X1024) IP CAM",
     u"Yoko Technology Group: Yoko MP (1280X1024) IP CAM",
     0, 400, 80, 80, 80, 1280, 1024, 600, 480, {1, 0, 0}},  // 111
    {-1, nullptr, u"", u"", 0, 0, 0, 0, 0, 0, 0, 0, 0, {0, 0, 0}},
};

// Leading blanks sort the all-models entry first and " BV Security"
// second. Makers 4, 15, 17, 20, 23, 24, 25 and 27 have no entry: their
// models show only under the all-models entry.
const BrandListEntry kBrandListEntries[kBrandListEntryCount] = {
    {u"  List All", 0},
    {u"Yudor", 8},
    {u"iProSecu", 7},
    {u"Pelkar", 6},
    {u"VivoTek", 9},
    {u"AreCont Vision", 1},
    {u"AXIS", 14},
    {u"IQinVision (IQEye)", 2},
    {u"Lumenera", 3},
    {u"ApproTech", 11},
    {u"A-MTK", 12},
    {u"ACTi", 13},
    {u"StarDot", 10},
    {u"Basler", 19},
    {u"Arlotto Comnet Inc.,", 26},
    {u"Global-View", 21},
    {u" BV Security", 28},
    {u"hiQview", 22},
    {u"HUNT", 5},
    {u"DynaColor", 16},
    {u"Yoko Technology Group", 29},
    {u"Canon", 18},
};

namespace {

// Alias, then the location where it differs. The texts are the catalogue's
// own, misspellings included: stored records and hosts compare them.
const DefaultModelName kDefaultModelNames[] = {
    {1, "AXIS CCD NTSC 704X480", nullptr},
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
    {17, "LUMENERA 1600X1200 (275 Series)", nullptr},
    {18, "LUMENERA 3 Mega (375 Series)", nullptr},
    {19, "LUMENERA 720X480", "LUMENERA NTSC 720X480"},
    {20, "LUMENERA 165 Mega 1376X1032", nullptr},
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
    {54, "Arecont 10MP Camera", nullptr},
    {55, "HUNT 2 Mega CMOS (1600X1200)", nullptr},
    {56, "HUNT 2 MEGA H264 Codec", "HUNT 2 Mega H264 Codec"},
    {61, "LUMENERA 5 Mega (575 Series)", nullptr},
    {62, "A-MTK Mega", "A-MTK Mega IP Cam"},
    {63, "A-MTK CCD Camera", "A-MTK CCD IP Cam"},
    {64, "A-MTK Video Server", nullptr},
    {65, "A-MTK VGA Camera", "A-MTK VGA Resolution IP Cam"},
    {67, "Mobotix Q22 VGA (640 X 480)", "Mobitix Q22 VGA Camera"},
    {68, "Mobotix Q22M 2048 X 1536", "Mobitix Q22M 3 Mega IP Camera"},
    {69, "HUNT IP Camera Server(NTSC)720X480", "HUNT IP Camera Server(NTSC)"},
    {70, "HUNT IP Server(PAL)720X576", "HUNT IP Server(PAL)"},
    {71, "HUNT CCD Mega 1280 X 960", "HUNT CCD 1280 X 960"},
    {72, "StarDot XL 3 Mega", "StarDot CamXL 3MP"},
    {73, "StarDot XL 1 Mega", "StarDot CamXL 1MP"},
    {74, "StarDot XL640 VGA(640X480)", nullptr},
    {75, "StarDot NetCam 1MP(1280X960)", nullptr},
    {76, "StarDot NetCam VGA(640X480)", nullptr},
    {77, "StarDot SEC1 1MP", "StarDot SEC1 1Mega"},
    {78, "StarDot SEC3 3MP", "StarDot SEC3 3 Mega"},
    {79, "StarDot SEC5 5 MP", "StarDot SEC5 5 Mega"},
    {85, "Arecont 3100 1024X768 XGA", nullptr},
    {86, "Arecont 3100 XGA High Compression", nullptr},
    {87, "Arecont 3100 XGA HIghest Compression", "Arecont 3100 XGA Highest Compression"},
    {90, "LUMENERA 640X480", "LUMENERA VGA 640X480"},
    {91, "LUMENERA HDTV 1920X1080", "LUMENERA HDTV 1920X1080 (259 Series)"},
    {92, "LUMENERA 11 Mega 11059", nullptr},
    {110, "ACTi Mega Series", "ACTi CMOS Mega IP Cam"},
    {111, "ACTi Mega Series", "ACTi CCD 1280X960 Mega IP Cam"},
    {130, "HUNT VGA IP Camera", "HUNT VGA (640X480) Camera"},
    {131, "HUNT Mechanical PTZ Camera", nullptr},
    {132, "HUNT 3 Mega CMOS (2048X1536)", "HUNT 3 MEga CMOS (2048X1536)"},
    {133, "HUNT 5 Mega CMOS (2560X1920)", nullptr},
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
    {250, "DynaColor Mega Camera(MJPEG)", nullptr},
    {251, "DynaColor Mega Camera(H264 Mode)", nullptr},
    {252, "DynaColor Mega Camera(MPEG4 Mode)", "DynaColor Mega Camera(MMPEG4 Mode)"},
    {253, "DynaColor 2 Mega Camera(MJPEG)", nullptr},
    {254, "DynaColor 2 Mega Camera(MPEG4 Mode)", "DynaColor 2 Mega Camera(MMPEG4 Mode)"},
    {255, "DynaColor 2 Mega Camera(H264 Mode)", nullptr},
    {280, "Zavio 1 MEga 1280 X 1024", "Zavio Mega 1280X1024"},
    {300, "ProVideo SXGA 1280X1024 JPEG", nullptr},
    {301, "ProVideo UXGA 1600X1200 JPEG", nullptr},
    {302, "ProVideo SXGA 1280X1024 MPEG4", nullptr},
    {303, "ProVideo UXGA 1600X1200 MPEG4", nullptr},
    {320, "Wision UXGA 1600X1200 Camera", "Wision UXGA 1600X1200 CMOS"},
    {340, "HikVision 5MP 2592X1920 Camera", nullptr},
    {370, "Arlotto 5MP 2592X1920 Camera", "Arlotto 5MP 2592X1920"},
    {371, "Arlotto 2MP 1920X1080 Camera", "Arlotto 2MP 1920X1080"},
    {400, "Yoko 1MP 1280X1024 Camera", "Yoko 1MP 1280X1024"},
    {401, "Yoko 2MP 1920X1080 Camera", "Yoko 2MP 1920X1080"},
    {402, "Yoko 5MP 2592X1920 Camera", "Yoko 5MP 2592X1920"},
};

}  // namespace

// Walks the brand table from its first row and returns the first row whose key equals the
// argument, or null once the end row with key -1 is reached. The keys 0 through 29 happen to match
// their row positions, but the lookup never indexes by key, so rows could be reordered or keys
// skipped and it would still find them. Asking for -1 itself returns null, because the end row
// stops the loop before its key is compared. The returned pointer is writable and points into the
// global table, so any change made through it is seen by every later lookup of that key.
CameraBrand* FindCameraBrand(int key) {
    // The loop tests the key for -1 before comparing it, which is why the end row must stay last
    // in the table; every real brand key has to differ from -1 or its row would end the scan
    // early.
    for (CameraBrand* b = g_cameraBrands; b->key != -1; ++b)
        if (b->key == key) return b;
    // Reached for any key the table lacks, for example 30, or any negative number including -1.
    return nullptr;
}

// Gives every model row its position in the table as index, walking until the first row whose name
// is empty, and returns how many rows it numbered. With the rows marked 0 to 111 that writes
// 0..111 into them and returns 112. The indexes depend only on row order, so calling it again
// writes the same values and returns the same count. The brand key of the end row plays no part in
// stopping.
int NumberCameraModels() {
    // Starting at 0 makes the first row's index 0 and the returned count one more than the last
    // index written.
    int n = 0;
    // The end test reads the first character of name, so a row with an empty name anywhere earlier
    // in the table would stop the numbering there and leave later rows with index 0 and outside
    // the count. The post-increment stores the current count in the row and then advances it, so
    // each row gets a distinct value in order.
    for (CameraModel* m = g_cameraModels; m->name[0] != u'\0'; ++m) m->index = n++;
    // The end row itself is neither numbered nor counted; its index stays 0.
    return n;
}

// Searches the private alias table from its start and returns the first row with the given type
// code, or null. The table is kept in ascending code order, but the search does not depend on
// that: it never stops early on a larger code, so a new row can go anywhere, while a row repeating
// an existing code would be hidden behind the earlier one. Codes 110 and 111 share one alias text
// but have different locations, so the code, not the alias, identifies a row.
const DefaultModelName* FindDefaultModelName(int typeCode) {
    // The returned pointer refers into a table with static storage duration, so it and the texts
    // it holds stay valid for the life of the program.
    for (const DefaultModelName& d : kDefaultModelNames)
        if (d.typeCode == typeCode) return &d;
    // Reached for codes that fall into gaps of the table, such as 5, 9 or 14; SetDefaultModelNames
    // takes this as having no default names for the code.
    return nullptr;
}

// Writes the type code into the record and, when the alias table has a row for it, the default
// alias and location texts as well. With no row the record's type still changes while its alias
// and location keep whatever they held. The location uses the row's own text when it has one and
// otherwise the alias again: code 17 has a null location, so both fields get the same text, while
// code 2 sets two different texts.
void SetDefaultModelNames(CameraRecord* record, int typeCode) {
    // Assigned before the lookup, so it is the only field a code without a table row changes.
    record->cameraType = typeCode;
    const DefaultModelName* names = FindDefaultModelName(typeCode);
    // No default names for this code: alias and location are left exactly as they were.
    if (!names) return;
    // The alias text is passed unchanged from the table row, whatever the record held before.
    SetFieldText(record->alias, names->alias);
    // The null check ensures location is always given a text; rows with a null location thus end
    // up with location equal to alias.
    SetFieldText(record->location, names->location ? names->location : names->alias);
}

// Copies the size fields of one model row into a record and derives the circle geometry from that
// row's reference size. The HTTP port is copied only when takePort is true; the row's video port,
// third port, brand, names, type code and index are not touched here, so a record gets those
// elsewhere or keeps what it had. Each assignment depends only on the model row, so the order of
// the steps does not matter.
void ApplyCatalogueRow(CameraRecord* record, const CameraModel& model, bool takePort) {
    // With takePort false the record's HTTP port stays as it was; with it true the row's value
    // replaces it, e.g. 8008 for rows 97 and 98 and 80 for most others.
    if (takePort) record->httpPort = model.httpPort;
    // The source size is copied unchanged, so a row whose stored size differs from the size
    // written in its name passes that stored size on; nothing here reconciles the two.
    record->sourceWidth = model.sourceWidth;
    record->sourceHeight = model.sourceHeight;
    // The reference size is what the radius and centre below are computed from; the source size
    // plays no part in them.
    record->referenceWidth = model.referenceWidth;
    record->referenceHeight = model.referenceHeight;
    // Both radii come from the reference height alone, by integer division: half for the outer and
    // an eighth for the inner. Row 7, with reference height 480, gives 240 and 60; row 95, with
    // height 240, gives 120 and 30. The end row's zero sizes would give 0 for every derived value.
    record->outerRadius = model.referenceHeight / 2;
    // An eighth truncates toward zero; a height not divisible by 8 loses its remainder, though
    // every reference height in the table is 240 or 480, both divisible by 8.
    record->innerRadius = model.referenceHeight / 8;
    // The centre is the middle of the reference size, truncated: a width of 683 gives 341, a width
    // of 853 gives 426, and a width of 636 (row 67) gives 318. Heights of 480 give a centre height
    // of 240, equal to the outer radius, so the outer circle touches the top and bottom of the
    // reference area.
    record->centerX = model.referenceWidth / 2;
    record->centerY = model.referenceHeight / 2;
}
