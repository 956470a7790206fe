// The wide image's trailer in a reader file: any bytes give none, a fault or an image that
// lies after the ELF program and right before the trailer; a found image detaches to the
// program alone, and attaching an image to any file gives a file where it is found again.
#include "document/document_image.h"
#include "document/wide_image.h"
#include "packing/wide_reader_file.h"

#include <cstdlib>
#include <string>

using namespace tome;

namespace {

void Check(bool holds) {
    if (!holds)
        std::abort();
}

std::uint32_t Little32(const std::uint8_t* data) {
    return static_cast<std::uint32_t>(data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24);
}

} // namespace

// Input: a control byte, 4 bytes of a place, then the file. Bit 0 of the control byte puts a
// classic image's worth of zero bytes at the place (so that short inputs describe a reader),
// bit 1 makes the checksum of the file's last WideTrailerSize bytes right (so that changes
// to a trailer reach the checks after it).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5)
        return 0;
    std::string file(reinterpret_cast<const char*>(data + 5), size - 5);
    if ((data[0] & 1) != 0)
        file.insert(std::min<std::size_t>(Little32(data + 1), file.size()), RawImageSize, '\0');
    if ((data[0] & 2) != 0 && file.size() >= WideTrailerSize) {
        std::size_t at = file.size() - WideTrailerSize;
        std::uint32_t sum = Crc32(std::string_view(file).substr(at, WideTrailerSize - 4));
        for (std::size_t k = 0; k < 4; ++k)
            file[at + WideTrailerSize - 4 + k] = static_cast<char>(sum >> (8 * k));
    }
    (void)TellImageFile(file);

    // The trailer alone, read from the file's last bytes, agrees with the whole file's answer.
    WideTrailerRead trailer = ReadWideTrailer(file, file.size());
    WideImageFind find = FindWideImage(file);
    Check(!(find.Place && find.Fault));
    Check(!trailer.Fault || find.Fault == trailer.Fault);
    Check(trailer.Trailer || !find.Place);
    std::string program, image;
    bool detached = !DetachWideImage(file, program, &image);
    Check(detached == find.Place.has_value());
    if (find.Place) {
        const WideImagePlace& place = *find.Place;
        Check(place.Size > 0 && place.Size <= MaxWideImageBytes);
        Check(place.Offset == trailer.Trailer->ImageOffset &&
              place.Size == trailer.Trailer->ImageBytes);
        Check(place.Offset <= file.size() &&
              place.Size + WideTrailerSize == file.size() - place.Offset);
        Check(program.size() <= place.Offset && file.compare(0, program.size(), program) == 0);
        Check(image == file.substr(place.Offset, place.Size));
        Check(place.Altered == (program.size() != trailer.Trailer->ProgramEnd));
    }

    // Attaching a small image: where the file is taken, the image is found again after the
    // file's program, and detaching gives that program back.
    const std::string fresh = std::string(WideMagic, WideMagicSize) + "fuzz";
    std::string attached;
    if (AttachWideImage(file, fresh, attached))
        return 0;
    WideImageFind again = FindWideImage(attached);
    Check(again.Place && !again.Place->Altered);
    Check(attached.compare(again.Place->Offset, again.Place->Size, fresh) == 0);
    std::string back;
    Check(!DetachWideImage(attached, back));
    Check(file.compare(0, back.size(), back) == 0);
    Check(!find.Place || back == program);
    Check(find.Place || back.size() == file.size());
    return 0;
}
