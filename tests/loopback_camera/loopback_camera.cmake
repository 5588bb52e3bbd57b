# Where the loopback camera keeps its state, and how a Windows test finds it:
# the environment variable names the file that holds its control port.
set(ZENTRI_LOOPBACK_CAMERA_STATE ${CMAKE_BINARY_DIR}/loopback_camera)
set(ZENTRI_LOOPBACK_CAMERA_ENV "ZENTRI_LOOPBACK_CAMERA=Z:${ZENTRI_LOOPBACK_CAMERA_STATE}/port")
