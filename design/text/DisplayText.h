#pragma once

#include <QString>

namespace kx::design {

/// The most characters a text from the web API shows in one widget.
inline constexpr int displayTextLimit = 1000;

/// `text` as a widget may lay it out: a text of more than `max` characters keeps its first `max`
/// (whole characters: a surrogate pair is never split), loses its bidirectional controls, which
/// could otherwise turn the rest of the line round and carry the mark off to the other end, and
/// ends in "…". A shorter text is returned as it is. What is stored and sent stays whole; this is
/// only for what is shown and read out.
QString displayText(const QString &text, int max = displayTextLimit);

} // namespace kx::design
