# One fuzz target per parser of outside bytes (targets/<name>.cpp, seeds in
# corpus/<name>/), with the product files it exercises.

zentri_fuzz_target(push_frames SOURCES core/capture/push_frames.cpp core/capture/frame_bytes.cpp)
zentri_fuzz_target(frame_bytes SOURCES core/capture/frame_bytes.cpp)
zentri_fuzz_target(http_reply SOURCES core/capture/http_reply.cpp core/capture/frame_bytes.cpp)
zentri_fuzz_target(chunked_body SOURCES core/capture/chunked_body.cpp)
zentri_fuzz_target(packed_dib SOURCES core/picture/packed_dib.cpp)
zentri_fuzz_target(bmp_format SOURCES imagelib/bmp_format.cpp imagelib/dib_layout.cpp)
zentri_fuzz_target(dib_layout SOURCES imagelib/dib_layout.cpp)
zentri_fuzz_target(settings_trailer SOURCES core/picture/settings_trailer.cpp)
zentri_fuzz_target(base64 SOURCES core/view/base64.cpp)
zentri_fuzz_target(motion_mask_file SOURCES core/motion/motion_mask_file.cpp core/view/base64.cpp)
zentri_fuzz_target(pcx_format SOURCES platform/qvload5/pcx_format.cpp core/picture/packed_dib.cpp)
zentri_fuzz_target(tga_format SOURCES platform/qvload5/tga_format.cpp core/picture/packed_dib.cpp)
zentri_fuzz_target(rtsp_url SOURCES core/rtsp/rtsp_url.cpp)
zentri_fuzz_target(page_location SOURCES control/page_location.cpp)
zentri_fuzz_target(config_import SOURCES config/store_rules.cpp core/view/camera_slots.cpp)
zentri_fuzz_target(jpeg_codec SOURCES core/picture/jpeg_codec.cpp LIBS JPEG::JPEG)
# A masked camera's frames and the mark the player reads.
zentri_fuzz_target(jpeg_mask SOURCES core/picture/jpeg_mask.cpp core/picture/jpeg_block_coder.cpp
  core/picture/jpeg_scan_splice.cpp core/picture/jpeg_codec.cpp core/calib/mask_zones.cpp LIBS JPEG::JPEG)
zentri_fuzz_target(dvr_format SOURCES core/dvr/dvr_format.cpp)
zentri_fuzz_target(text_format SOURCES)
# The capture loops' own files over a scripted camera; support/win_types
# names the few Windows types those files mention.
zentri_fuzz_target(capture_loops SOURCES
  core/capture/mjpeg_push.cpp core/capture/jpeg_poll.cpp core/capture/capture_common.cpp
  core/capture/camera_requests.cpp core/capture/camera_credential.cpp core/capture/capture_kind.cpp
  core/capture/push_frames.cpp core/capture/frame_bytes.cpp core/capture/http_reply.cpp
  core/capture/chunked_body.cpp core/view/base64.cpp core/view/credential.cpp support/scripted_socket.cpp)
target_include_directories(fuzzobj_capture_loops BEFORE PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support/win_types)
# The recorder and the player over files in memory.
zentri_fuzz_target(dvr_file SOURCES core/dvr/dvr_file.cpp core/dvr/dvr_format.cpp support/memory_files.cpp)
target_include_directories(fuzzobj_dvr_file BEFORE PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support/win_types)
zentri_fuzz_target(user_data SOURCES core/view/root_password.cpp core/view/password_hash.cpp)
# The dialog templates of a language library, for the size its dialogs take.
zentri_fuzz_target(dialog_template SOURCES core/view/dialog_template.cpp)
# The store's slots go through C file calls: the input becomes a file in TMPDIR.
zentri_fuzz_target(camera_slots SOURCES core/view/camera_slots.cpp)
# The picture utility's language list and pictures, the snapshot viewer's
# marker and command line, the pack's names and commands, the zip records.
zentri_fuzz_target(language_files SOURCES apps/zentriutil/language_files.cpp)
zentri_fuzz_target(viewer_rules SOURCES apps/kelpview/kelpview_rules.cpp)
zentri_fuzz_target(pack_names SOURCES core/storage/pack_names.cpp)
zentri_fuzz_target(zip_format SOURCES platform/brenvikzip/zip_format.cpp)
# The self-extractor's trailer and settings, and the makesfx command line.
zentri_fuzz_target(sfx_layout SOURCES platform/makesfx/sfx_layout.cpp platform/makesfx/sfx_options.cpp
  platform/brenvikzip/zip_format.cpp)
