// A destination of report text: standard output, the printer channel, or a text kept to be
// written later.
#pragma once

#include <string>
#include <string_view>

namespace attenuator::platform {

class TextSink {
  public:
    // Writes one whole text.
    virtual void put(std::string_view text) = 0;

  protected:
    ~TextSink() = default;
};

// Keeps what is put, in order.
class TextCollector final : public TextSink {
  public:
    void put(std::string_view text) override { text_ += text; }
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

}  // namespace attenuator::platform
