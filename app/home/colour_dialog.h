#pragma once
// The folder colour dialog: seven round swatches; a tap picks one.
#include <QFuture>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>

namespace plumwick {

inline constexpr std::array<std::uint32_t, 7> folderSwatches{0xFF4F7CF7, 0xFF38C793, 0xFFFF9F43, 0xFFF4C95D,
                                                             0xFF8B6FF7, 0xFFF46AC2, 0xFF22B8CF};

// The picked colour, or none when dismissed. The swatch of `current` shows a check mark.
QFuture<std::optional<std::uint32_t>> chooseFolderColour(QWidget* context, std::uint32_t current);

}  // namespace plumwick
