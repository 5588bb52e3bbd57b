#include "core/picture/jpeg_mask.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

#include "core/picture/jpeg_block_coder.h"
#include "core/picture/jpeg_codec.h"
#include "core/picture/jpeg_scan_splice.h"

namespace {

constexpr uint8_t kMarkerCom = 0xFE;
constexpr uint8_t kMarkerSos = 0xDA;
constexpr uint8_t kMarkerEoi = 0xD9;
// A frame coded anew whole (the rare frames the blocks cannot be changed
// in) keeps close to a camera's quality.
constexpr int kWholeFrameQuality = 90;

uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The segments of a JPEG before its first scan, bounds-checked: visit(marker,
// offset, length) for each, where the segment takes `length` bytes from
// `offset` (its FF byte). Returns the offset of the first scan's marker, or
// 0 when the data is no JPEG or a segment runs past its end.
template <typename Visit>
size_t WalkSegments(const uint8_t* data, size_t size, Visit visit) {
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return 0;
    size_t at = 2;
    while (at + 1 < size) {
        if (data[at] != 0xFF) return 0;
        // Fill bytes before a marker.
        size_t m = at + 1;
        while (m < size && data[m] == 0xFF) ++m;
        if (m >= size) return 0;
        const uint8_t marker = data[m];
        if (marker == kMarkerSos) return m - 1;
        if (marker == kMarkerEoi || marker == 0x00) return 0;
        // Markers without a length (TEM and RSTn) have no place here but
        // cost nothing to pass.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at = m + 1;
            continue;
        }
        if (m + 2 >= size) return 0;
        const size_t length = BigEndian16(data + m + 1);
        if (length < 2 || length > size - (m + 1)) return 0;
        visit(marker, m - 1, m + 1 + length - (m - 1));
        at = m + 1 + length;
    }
    return 0;
}

bool IsMarkPayload(const uint8_t* payload, size_t n) {
    return n == sizeof(RecordedMaskMark) && std::memcmp(payload, kRecordedMaskTag, sizeof kRecordedMaskTag) == 0;
}

bool IsMarkSegment(const uint8_t* data, uint8_t marker, size_t offset, size_t length) {
    // FF FE, two length bytes, the payload.
    return marker == kMarkerCom && length == kRecordedMaskSegmentSize && IsMarkPayload(data + offset + 4, length - 4);
}

// ---- libjpeg around the coefficients ----------------------------------------

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }

void EmitMessage(j_common_ptr cinfo, int level) {
    // Any damage, even what a decoder passes over (bytes between a scan's
    // intervals): libjpeg's rewriting of damaged coefficients can make a
    // scan its own decoder finds short. Such a frame is coded whole.
    if (level < 0 && cinfo->err->msg_code != JWRN_JFIF_MAJOR && cinfo->err->msg_code != JWRN_ADOBE_XFORM &&
        cinfo->err->msg_code != JWRN_BOGUS_ICC)
        ErrorExit(cinfo);
}

void OutputMessage(j_common_ptr) {}

// A progressive frame is refined by its scans, each a pass over the whole
// picture: as when it was decoded for the view, a few bytes per scan must
// not buy unbounded time.
constexpr int kMaxScans = 500;

void LimitScans(j_common_ptr cinfo) {
    const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->is_decompressor && d->input_scan_number > kMaxScans) ErrorExit(cinfo);
}

void InitErrors(ErrorManager* err) {
    jpeg_std_error(&err->base);
    err->base.error_exit = ErrorExit;
    err->base.emit_message = EmitMessage;
    err->base.output_message = OutputMessage;
}

// Output into the masker's buffer, which it keeps on any failure.
struct MaskerDestination {
    jpeg_destination_mgr base;
    JpegMasker* masker;
    uint8_t chunk[16384];
};

void InitDestination(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<MaskerDestination*>(cinfo->dest);
    d->base.next_output_byte = d->chunk;
    d->base.free_in_buffer = sizeof d->chunk;
}

boolean EmptyDestination(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<MaskerDestination*>(cinfo->dest);
    if (!d->masker->Append(d->chunk, sizeof d->chunk)) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    d->base.next_output_byte = d->chunk;
    d->base.free_in_buffer = sizeof d->chunk;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<MaskerDestination*>(cinfo->dest);
    const size_t n = sizeof d->chunk - d->base.free_in_buffer;
    if (!d->masker->Append(d->chunk, n)) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
}

// What a masked frame may not be: a size the picture does not have, or
// colours this coder does not compute.
bool BlocksCanBeCoded(const jpeg_decompress_struct& d, const PicturePixels& p) {
    if (static_cast<int>(d.image_width) != p.width || static_cast<int>(d.image_height) != p.height) return false;
    if (d.data_precision != 8) return false;
    if (!((d.num_components == 3 && d.jpeg_color_space == JCS_YCbCr) ||
          (d.num_components == 1 && d.jpeg_color_space == JCS_GRAYSCALE)))
        return false;
    for (int ci = 0; ci < d.num_components; ++ci) {
        const jpeg_component_info& c = d.comp_info[ci];
        if (c.h_samp_factor <= 0 || c.v_samp_factor <= 0 || d.max_h_samp_factor % c.h_samp_factor != 0 ||
            d.max_v_samp_factor % c.v_samp_factor != 0 || !c.quant_table)
            return false;
    }
    return true;
}

}  // namespace

void MakeRecordedMaskSegment(int32_t type, const uint8_t packedCells[128], uint8_t out[kRecordedMaskSegmentSize]) {
    std::memset(out, 0, kRecordedMaskSegmentSize);
    out[0] = 0xFF;
    out[1] = kMarkerCom;
    const size_t length = kRecordedMaskSegmentSize - 2;
    out[2] = static_cast<uint8_t>(length >> 8);
    out[3] = static_cast<uint8_t>(length);
    uint8_t* payload = out + 4;
    std::memcpy(payload + offsetof(RecordedMaskMark, tag), kRecordedMaskTag, sizeof kRecordedMaskTag);
    const uint32_t t = static_cast<uint32_t>(type);
    for (int i = 0; i < 4; ++i) payload[offsetof(RecordedMaskMark, type) + i] = static_cast<uint8_t>(t >> (8 * i));
    std::memcpy(payload + offsetof(RecordedMaskMark, cells), packedCells, sizeof RecordedMaskMark::cells);
}

bool FindRecordedMask(const uint8_t* jpeg, size_t size, RecordedMaskMark* mark) {
    bool found = false;
    WalkSegments(jpeg, size, [&](uint8_t marker, size_t offset, size_t length) {
        if (found || !IsMarkSegment(jpeg, marker, offset, length)) return;
        found = true;
        if (!mark) return;
        const uint8_t* payload = jpeg + offset + 4;
        std::memcpy(mark->tag, payload + offsetof(RecordedMaskMark, tag), sizeof mark->tag);
        uint32_t t = 0;
        for (int i = 0; i < 4; ++i)
            t |= static_cast<uint32_t>(payload[offsetof(RecordedMaskMark, type) + i]) << (8 * i);
        mark->type = static_cast<int32_t>(t);
        std::memcpy(mark->cells, payload + offsetof(RecordedMaskMark, cells), sizeof mark->cells);
    });
    return found;
}

size_t StripRecordedMask(const uint8_t* jpeg, size_t size, uint8_t* out) {
    if (!FindRecordedMask(jpeg, size, nullptr) || !out) return 0;
    size_t copied = 0, written = 0;
    WalkSegments(jpeg, size, [&](uint8_t marker, size_t offset, size_t length) {
        if (!IsMarkSegment(jpeg, marker, offset, length)) return;
        std::memcpy(out + written, jpeg + copied, offset - copied);
        written += offset - copied;
        copied = offset + length;
    });
    std::memcpy(out + written, jpeg + copied, size - copied);
    return written + size - copied;
}

JpegMasker::JpegMasker() = default;
JpegMasker::~JpegMasker() { std::free(out_); }

bool JpegMasker::StripMark(const uint8_t* jpeg, size_t size) {
    way_ = Way::none;
    outSize_ = 0;
    if (!jpeg || size == 0 || !Reserve(size)) return false;
    outSize_ = StripRecordedMask(jpeg, size, out_);
    if (outSize_ == 0) {
        std::memcpy(out_, jpeg, size);
        outSize_ = size;
    }
    return true;
}

bool JpegMasker::Reserve(size_t bytes) {
    if (bytes <= outCapacity_) return true;
    void* grown = std::realloc(out_, bytes);
    if (!grown) return false;
    out_ = static_cast<uint8_t*>(grown);
    outCapacity_ = bytes;
    return true;
}

bool JpegMasker::Append(const uint8_t* bytes, size_t n) {
    if (n == 0) return true;
    if (outSize_ + n > outCapacity_) {
        size_t grown = outCapacity_ ? outCapacity_ : 65536;
        while (grown < outSize_ + n) grown *= 2;
        if (!Reserve(grown)) return false;
    }
    std::memcpy(out_ + outSize_, bytes, n);
    outSize_ += n;
    return true;
}

bool JpegMasker::Mask(const uint8_t* jpeg, size_t size, const PicturePixels& masked, const PictureZones& zones,
                      int32_t type, const uint8_t packedCells[128]) {
    way_ = Way::none;
    outSize_ = 0;
    if (!masked.rows || masked.width <= 0 || masked.height <= 0 || masked.stride < 3 * masked.width) return false;
    uint8_t segment[kRecordedMaskSegmentSize];
    MakeRecordedMaskSegment(type, packedCells, segment);
    if (jpeg && size > 0 && zones.width == masked.width && zones.height == masked.height) {
        ZoneCover cover;
        uint8_t flatColour[3];
        const bool flat = FlatMaskColour(type, flatColour);
        if (cover.Build(zones)) {
            // Most camera frames: only the MCUs the zones touch are coded.
            if (!splicer_) splicer_.reset(new (std::nothrow) ScanSplicer());
            if (splicer_ &&
                splicer_->Splice(jpeg, size, masked, cover, flat ? flatColour : nullptr, segment, *this)) {
                way_ = Way::spliced;
                return true;
            }
            outSize_ = 0;
            if (MaskBlocks(jpeg, size, masked, cover, flat ? flatColour : nullptr, segment)) {
                way_ = Way::coefficients;
                return true;
            }
        }
    }
    outSize_ = 0;
    if (CodeWhole(masked, segment)) {
        way_ = Way::whole;
        return true;
    }
    outSize_ = 0;
    return false;
}

bool JpegMasker::MaskBlocks(const uint8_t* jpeg, size_t size, const PicturePixels& masked, const ZoneCover& cover,
                            const uint8_t* flatColour, const uint8_t* segment) {
    if (size > 0x7fffffffu) return false;
    const BlockCoder coder(masked, cover, flatColour);

    jpeg_decompress_struct d;
    jpeg_compress_struct c;
    // One error manager for both: either object's failure lands here.
    ErrorManager err;
    InitErrors(&err);
    d.err = &err.base;
    c.err = &err.base;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = LimitScans;
    MaskerDestination dest{};
    dest.masker = this;
    dest.base.init_destination = InitDestination;
    dest.base.empty_output_buffer = EmptyDestination;
    dest.base.term_destination = TermDestination;
    // Both objects exist before either can fail, so one path frees both.
    jpeg_create_decompress(&d);
    jpeg_create_compress(&c);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&c);
        jpeg_destroy_decompress(&d);
        return false;
    }
    d.progress = &progress;
    jpeg_mem_src(&d, jpeg, static_cast<unsigned long>(size));
    if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK) ErrorExit(reinterpret_cast<j_common_ptr>(&d));
    // A picture as large as the data allows, as for any decoding.
    if (static_cast<uint64_t>(d.image_width) * d.image_height / 4096 > size)
        ErrorExit(reinterpret_cast<j_common_ptr>(&d));
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&d);
    if (!BlocksCanBeCoded(d, masked)) ErrorExit(reinterpret_cast<j_common_ptr>(&d));

    for (int ci = 0; ci < d.num_components; ++ci) {
        const jpeg_component_info& comp = d.comp_info[ci];
        const ComponentGeometry g{d.num_components == 1 ? 0 : ci, d.max_h_samp_factor / comp.h_samp_factor,
                                  d.max_v_samp_factor / comp.v_samp_factor};
        const int widthInBlocks = static_cast<int>(comp.width_in_blocks);
        const int heightInBlocks = static_cast<int>(comp.height_in_blocks);
        const uint16_t* quant = comp.quant_table->quantval;
        for (int by = 0; by < heightInBlocks; ++by) {
            // Rows of blocks the zones do not reach are not touched.
            if (!coder.RowTouched(g, by, masked.width)) continue;
            JBLOCKARRAY row = (*d.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&d), arrays[ci],
                                                           static_cast<JDIMENSION>(by), 1, TRUE);
            for (int bx = 0; bx < widthInBlocks; ++bx) {
                const int blockCover = coder.Cover(g, bx, by);
                if (blockCover == 0) continue;
                int16_t coded[64];
                if (coder.Code(g, bx, by, blockCover, quant, coded)) std::memset(coded + 1, 0, 63 * sizeof coded[0]);
                for (int k = 0; k < 64; ++k) row[0][bx][k] = coded[k];
            }
        }
    }

    c.dest = &dest.base;
    jpeg_copy_critical_parameters(&d, &c);
    jpeg_write_coefficients(&c, arrays);
    jpeg_write_marker(&c, JPEG_COM, segment + 4, static_cast<unsigned int>(kRecordedMaskSegmentSize - 4));
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return true;
}

bool JpegMasker::CodeWhole(const PicturePixels& masked, const uint8_t* segment) {
    uint8_t* whole = nullptr;
    size_t wholeSize = 0;
    if (!EncodeJpegFromBgr24(masked.rows, masked.stride, masked.bottomUp, masked.width, masked.height,
                             kWholeFrameQuality, JpegChroma::none, &whole, &wholeSize))
        return false;
    // The mark goes behind the header segments the encoder wrote first.
    size_t at = 2;
    const size_t scan = WalkSegments(whole, wholeSize, [&](uint8_t marker, size_t offset, size_t length) {
        if (offset == at && marker >= 0xE0 && marker <= 0xEF) at = offset + length;
    });
    const bool ok = scan != 0 && Reserve(wholeSize + kRecordedMaskSegmentSize) && Append(whole, at) &&
                    Append(segment, kRecordedMaskSegmentSize) && Append(whole + at, wholeSize - at);
    std::free(whole);
    return ok;
}
