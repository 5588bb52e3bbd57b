# Where the misbehaving RTSP cameras' controller keeps its state (and the
# clips it makes), and how a Windows test finds it: the environment
# variable names the file that holds its control port.
set(ZENTRI_FAULTY_RTSP_STATE ${CMAKE_BINARY_DIR}/faulty_rtsp)
set(ZENTRI_FAULTY_RTSP_ENV "ZENTRI_FAULTY_RTSP=Z:${ZENTRI_FAULTY_RTSP_STATE}/port")
