// Every secondary window reads its geometry file and its column-width file
// when it opens; both are copied between installations and screens. Any
// bytes must give a window on the work area and widths a column can take,
// and what is read must write and read back the same.
#include "fuzz_input.h"
#include "platform/window_files.h"
#include "width_read_checks.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t kHeader = 4;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader) return 0;
    // The screen and the grid come from the first bytes, the file after them.
    const QSize workArea(640 + data[0] * 8, 480 + data[1] * 8);
    const int columns = data[2] % 40;
    const int maxWidth = 100 + data[3] * 20;
    const QByteArrayView content = fuzz::bytesOf(data + kHeader, size - kHeader);

    const platform::WindowGeometry design{10, 20, 300, 200, 250, 150};
    const QString geometryPath = fuzz::writeInput(QStringLiteral("FORM.ixi"), content);
    const platform::WindowGeometry g = platform::readGeometryFile(geometryPath, design, workArea);
    if (g.top < 0 || g.left < 0) std::abort();
    if (g.width <= 0 || g.width > workArea.width() || g.height <= 0 || g.height > workArea.height())
        std::abort();
    if (g.gridWidth <= 0 || g.gridWidth > workArea.width()) std::abort();
    if (!platform::writeGeometryFile(geometryPath, g) || platform::geometryDiffers(geometryPath, g))
        std::abort();

    const QString widthPath = fuzz::writeInput(QStringLiteral("FORM.dat"), content);
    const platform::CellWidthRead read = platform::readCellWidthFile(widthPath, columns, maxWidth);
    fuzz::checkWidthRead(read, columns, maxWidth);
    using Status = platform::CellWidthRead::Status;
    if (read.status == Status::Applied) {
        if (!content.startsWith(platform::cellWidthBytes(read.widths))) std::abort();
        if (!platform::writeCellWidthFile(widthPath, read.widths)) std::abort();
        const platform::CellWidthRead again =
            platform::readCellWidthFile(widthPath, static_cast<int>(read.widths.size()), maxWidth);
        if (again.status != Status::Applied || again.widths != read.widths) std::abort();
    }
    return 0;
}
