/*
 * Keeps the process's one picture writer, with a built-in stand-by that only returns an error, so
 * callers need no null check.
 */
#include "platform/Picture.h"

namespace platform {
namespace {
class NoPictureWriter final : public PictureWriter {
public:
    std::string WritePng(const PictureDescription&, const std::filesystem::path&) override {
        return "this program has no picture writer";
    }
};

std::unique_ptr<PictureWriter>& Installed() {
    static std::unique_ptr<PictureWriter> writer;
    return writer;
}
}  // namespace

PictureWriter& GetPictureWriter() {
    static NoPictureWriter none;
    PictureWriter* writer = Installed().get();
    return writer ? *writer : none;
}

// The caller owns the returned writer; destroying it ends any reference GetPictureWriter gave out
// for it.
std::unique_ptr<PictureWriter> SetPictureWriter(std::unique_ptr<PictureWriter> writer) {
    std::unique_ptr<PictureWriter> previous = std::move(Installed());
    Installed() = std::move(writer);
    return previous;
}

}  // namespace platform
