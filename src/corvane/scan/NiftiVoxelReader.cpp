/*
 * Reads a NIfTI file's voxels through the NIfTI library directly into the caller's buffer, in
 * chunks that report progress. The header is read alone first, and a mismatch in type, scaling or
 * size returns false before the buffer is touched, so the caller can take another way. After that
 * point failures throw instead, and the buffer may already be partly filled.
 */
#include "NiftiVoxelReader.h"

#include "ImportError.h"

#include <nifti1_io.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <type_traits>

namespace Corvane {

namespace {

// Has to cover the types instantiated at the end of the file; another type gives DT_UNKNOWN.
template <typename Value> int DatatypeOf() {
    if (std::is_same_v<Value, std::uint8_t>) {
        return DT_UINT8;
    }
    if (std::is_same_v<Value, std::int16_t>) {
        return DT_INT16;
    }
    if (std::is_same_v<Value, std::uint16_t>) {
        return DT_UINT16;
    }
    if (std::is_same_v<Value, float>) {
        return DT_FLOAT32;
    }
    return DT_UNKNOWN;
}

// The library's scaling: value * slope + intercept, unless the slope is 0.
bool Scaled(const nifti_image& header) {
    // A slope of 1 with intercept 0 changes nothing, so the stored values will do; a slope of 1
    // with intercept -1024 does not qualify.
    return header.scl_slope != 0.0f && (header.scl_slope != 1.0f || header.scl_inter != 0.0f);
}

} // namespace

template <typename Value>
bool NiftiVoxelReader::ReadAsStored(const std::filesystem::path& file, Value* values,
                                    std::size_t count, const Progress& progress) {
    // Its own messages would add lines beside the one the user gets.
    nifti_set_debug_level(0);
    // The 0 asks for the header without the voxels.
    const std::unique_ptr<nifti_image, void (*)(nifti_image*)> header(
        nifti_image_read(file.string().c_str(), 0), nifti_image_free);
    // Sizes are tested as positive before the cast, where a negative one would turn huge. Both
    // counts must match, so further axes have to be 1: 64 x 64 x 30 at 10 time points has 1228800
    // voxels but a product of 122880.
    if (!header || header->datatype != DatatypeOf<Value>() || Scaled(*header) ||
        static_cast<std::size_t>(header->nvox) != count || header->nx <= 0 || header->ny <= 0 ||
        header->nz <= 0 ||
        static_cast<std::size_t>(header->nx) * header->ny * header->nz != count) {
        return false;
    }
    znzFile stream = znzopen(header->iname, "rb", nifti_is_gzfile(header->iname));
    if (znz_isnull(stream) || znzseek(stream, header->iname_offset, SEEK_SET) < 0) {
        // The stream has no destructor to close it, so each way out closes it by hand.
        if (!znz_isnull(stream)) {
            znzclose(stream);
        }
        throw ImportError("cannot read " + file.string() + ": " + std::strerror(errno));
    }
    // A chunk at a time, for the progress; the library swaps bytes and mends non-finite floats
    // as it reads, the same as for ITK.
    const std::size_t chunkValues = std::size_t(1) << 22;
    std::size_t done = 0;
    while (done < count) {
        // 26214400 voxels take seven chunks, the last a short one; the first reports 0.16. Count
        // is at least 1 here, so the division holds.
        const std::size_t chunk = std::min(chunkValues, count - done);
        const std::size_t bytes = chunk * sizeof(Value);
        if (nifti_read_buffer(stream, values + done, bytes, header.get()) != bytes) {
            znzclose(stream);
            throw ImportError("cannot read " + file.string() + ": it ends before its voxels do");
        }
        done += chunk;
        progress(static_cast<double>(done) / static_cast<double>(count));
    }
    znzclose(stream);
    return true;
}

// The template's body is in this file, so other files can link only to the types listed here.
template bool NiftiVoxelReader::ReadAsStored(const std::filesystem::path&, std::uint8_t*,
                                             std::size_t, const Progress&);
template bool NiftiVoxelReader::ReadAsStored(const std::filesystem::path&, std::int16_t*,
                                             std::size_t, const Progress&);
template bool NiftiVoxelReader::ReadAsStored(const std::filesystem::path&, std::uint16_t*,
                                             std::size_t, const Progress&);
template bool NiftiVoxelReader::ReadAsStored(const std::filesystem::path&, float*, std::size_t,
                                             const Progress&);

} // namespace Corvane
