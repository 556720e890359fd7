// A destination of report text: standard output or the printer channel.
#pragma once

#include <string_view>

namespace attenuator::platform {

class TextSink {
  public:
    // Writes one whole text.
    virtual void put(std::string_view text) = 0;

  protected:
    ~TextSink() = default;
};

}  // namespace attenuator::platform
