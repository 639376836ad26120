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

/// The program's heap settings, all of them, once, as the process starts and
/// before it starts a thread. Nothing where the C library is not glibc.
///
/// A freed picture's memory goes back to the system: glibc maps a block of
/// its own only for sizes above the largest it has seen freed (up to 32 MB)
/// and keeps up to twice that free at the top of its heap, so after a few
/// large pictures a session held some 60 MB that no picture used. With fixed
/// limits, every block of a picture's size is mapped on its own and goes back
/// when freed.
///
/// Every thread allocates from the one heap: a thread's own arena keeps its
/// slack and free holes resident beside the main heap's (0.1 MB for the font
/// warm-up at start), and no thread here allocates enough for one to pay.
void setUpHeap();

} // namespace dotwren
