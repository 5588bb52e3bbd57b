# Where the loopback RTSP cameras' controller keeps its state, and how a
# Windows test finds it: the environment variable names the file that holds
# its control port.
set(ZENTRI_RTSP_SERVER_STATE ${CMAKE_BINARY_DIR}/rtsp_server)
set(ZENTRI_RTSP_SERVER_ENV "ZENTRI_RTSP_SERVER=Z:${ZENTRI_RTSP_SERVER_STATE}/port")
