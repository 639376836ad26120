#pragma once

#include <QString>

namespace dotwren {

/// Hands an address (a web page, a "mailto:" link) to the desktop.
class LinkOpener
{
public:
    virtual ~LinkOpener() = default;
    /// Opens `address` with the desktop's default handler. Whether that worked is not reported.
    virtual void open(const QString &address) = 0;
};

/// Opens addresses with ShellExecuteA on Windows, through QDesktopServices elsewhere.
class DesktopLinkOpener : public LinkOpener
{
public:
    void open(const QString &address) override;
};

} // namespace dotwren
