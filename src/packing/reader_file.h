// The raw document image inside a reader file: found by its marker, copied out or replaced.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tome {

// Finds the raw image in reader: it starts right after the only copy of ImageMarker. Gives a
// fault when the marker is missing, stands more than once, or the image after it is cut short.
std::optional<std::string> FindImage(std::string_view reader, std::size_t& offset);

// Whether file holds the image marker anywhere: it is then a reader, or meant to be one.
bool HoldsImageMarker(std::string_view file);

// Copies reader into output with raw (RawImageSize bytes) in place of its image.
std::optional<std::string> WriteReader(std::string_view reader,
                                       const std::vector<std::uint8_t>& raw, std::string& output);

// Copies the raw image out of reader.
std::optional<std::string> ExtractImage(std::string_view reader, std::vector<std::uint8_t>& raw);

} // namespace tome
