#pragma once

#include "core/surface.h"

#include <QImage>
#include <QList>
#include <QRect>

/// A surface watcher that writes down what it is told.
struct RecordingWatcher : dotwren::SurfaceWatcher
{
    QList<QRect> changed;
    int gone = 0;
    QImage lastLook; ///< the raster as the surface went

    void surfaceChanged(const QRect &r) override { changed << r; }
    void surfaceGone(const dotwren::Surface &surface) override
    {
        ++gone;
        lastLook = surface.raster();
    }
};
