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

/// Has the heap give a freed picture's memory back to the system, once, as
/// the process starts. glibc maps a block of its own only for sizes above the
/// largest it has seen freed (up to 32 MB) and keeps up to twice that free at
/// the top of its heap, so after a few large pictures a session held some
/// 60 MB that no picture used. With fixed limits, every block of a picture's
/// size is mapped on its own and goes back when freed. Nothing elsewhere.
void returnFreedPicturesToTheSystem();

} // namespace dotwren
