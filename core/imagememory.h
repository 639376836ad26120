#pragma once

#include <QImage>
#include <QSize>

namespace dotwren {

/// An image of `size` and `format` whose pixels all start as 0, or a null
/// image when there is no memory for it. A big one gets memory of its own,
/// in huge pages where the system gives them: touching fresh memory 4 KB at
/// a time costs about twice what copying a picture into it does.
QImage zeroedImage(QSize size, QImage::Format format);

/// As zeroedImage(), for a decoder that writes every byte of it before
/// anyone sees it (or drops it): a small one is not zeroed first.
QImage unzeroedImage(QSize size, QImage::Format format);

} // namespace dotwren
