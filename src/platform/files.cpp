// The parts of InputFile and OutputFile that are the same on every system.
#include "platform/files.h"

#include <utility>

namespace larkspire::platform {

OutputFile::OutputFile(OutputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), sink_(std::move(other.sink_)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
        sink_ = std::move(other.sink_);
    }
    return *this;
}

OutputFile::~OutputFile() { close(); }

std::expected<void, SystemError> OutputFile::write(const void* data, std::size_t size) {
    return sink_ ? sink_->write(data, size) : write_handle(data, size);
}

std::expected<void, SystemError> OutputFile::flush_to_disk() { return sink_ ? sink_->flush_to_disk() : flush_handle(); }

void OutputFile::close() noexcept {
    if (sink_) sink_->close();
    else close_handle();
}

InputFile::InputFile(InputFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

InputFile::~InputFile() { close(); }

}  // namespace larkspire::platform
