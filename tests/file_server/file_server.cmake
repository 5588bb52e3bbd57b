# Where the loopback file server keeps its state and the files it serves,
# and how a Windows test finds it: the environment variable names the state
# folder (port file "port", served folder "root") on Wine's Z: drive.
set(ZENTRI_FILE_SERVER_STATE ${CMAKE_BINARY_DIR}/file_server)
set(ZENTRI_FILE_SERVER_ENV "ZENTRI_FILE_SERVER=Z:${ZENTRI_FILE_SERVER_STATE}")
