#pragma once

#include <string>

namespace Corvane {

// How a volume's codes stand for the scan's values: code 0 is Low, the highest code High, linearly
// in between, in the scan's Unit ("HU" for CT, empty otherwise). The tables are laid over the same
// range: Entries entries, entry e standing for the codes from CodesPerEntry() * e on. The default
// volume file's bytes are densities in no unit: codes, values and entries are the same numbers.
class ValueMapping {
public:
    // The default volume file's: 0 to 255, 256 entries.
    ValueMapping();
    // Codes of bytesPerVoxel bytes (1 or 2) for low to high (low below high); one byte keeps 256
    // entries, two take WideEntries.
    ValueMapping(int bytesPerVoxel, double low, double high, std::string unit);

    // The entries of a table over a two-byte volume: 16 codes each, finer than one Hounsfield unit
    // for most CTs and no more than a texture of a table may hold anywhere.
    static constexpr int WideEntries = 4096;
    // A one-byte volume's: an entry per code.
    static constexpr int ByteEntries = 256;

    // Bytes onto which low to high were windowed as 0 to top: what the bytes stand for.
    static ValueMapping WindowedBytes(double low, double high, int top, std::string unit);

    int BytesPerVoxel() const { return m_bytesPerVoxel; }
    double Low() const { return m_low; }
    double High() const { return m_high; }
    const std::string& Unit() const { return m_unit; }
    // 255 or 65535.
    int HighestCode() const { return HighestCodeFor(m_bytesPerVoxel); }
    static int HighestCodeFor(int bytesPerVoxel) { return bytesPerVoxel == 1 ? 255 : 65535; }
    int Entries() const { return m_bytesPerVoxel == 1 ? ByteEntries : WideEntries; }
    int CodesPerEntry() const;

    // What turns a code read back from a texture (code / HighestCode()) into its table position:
    // 255 for bytes.
    double PositionScale() const;
    static double PositionScale(int bytesPerVoxel, int entries);

    // The code nearest value, clamped to the codes; NaN gives 0. Here, to be inlined in the
    // passes over every voxel.
    int CodeOf(double value) const {
        if (!(value > m_low)) {
            return 0;
        }
        if (value >= m_high) {
            return HighestCode();
        }
        // Positive here, so adding a half and truncating rounds as lround does, without its libm
        // call per voxel.
        return static_cast<int>((value - m_low) / (m_high - m_low) * HighestCode() + 0.5);
    }
    double ValueOfCode(double code) const;
    // Fractional table positions: entry e holds value ValueOfEntry(e).
    double EntryOf(double value) const;
    double ValueOfEntry(double entry) const;

private:
    int m_bytesPerVoxel;
    double m_low;
    double m_high;
    std::string m_unit;
};

} // namespace Corvane
