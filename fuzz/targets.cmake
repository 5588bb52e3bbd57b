# One fuzz target per parser of outside bytes (targets/<name>.cpp, seeds in
# corpus/<name>/), with the product files it exercises.

zentri_fuzz_target(push_frames SOURCES core/capture/push_frames.cpp core/capture/frame_bytes.cpp)
zentri_fuzz_target(frame_bytes SOURCES core/capture/frame_bytes.cpp)
zentri_fuzz_target(http_reply SOURCES core/capture/http_reply.cpp core/capture/frame_bytes.cpp)
zentri_fuzz_target(chunked_body SOURCES core/capture/chunked_body.cpp)
