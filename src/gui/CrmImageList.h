#pragma once

// A list of equally sized icons addressed by index, the way the drawn controls
// take their images (toolbar, flat button, ribbon). The controls never own it;
// the data module fills the shared lists.

#include <QList>
#include <QPixmap>

class QPainter;

class TCrmImageList {
public:
    TCrmImageList(int width = 16, int height = 16) : FWidth(width), FHeight(height) {}

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return int(FImages.size()); }

    // Appends the image (scaled to the list's size when it differs); answers
    // its index.
    int Add(const QPixmap &image);
    void Clear() { FImages.clear(); }
    QPixmap Image(int index) const;

    // Draws image Index at (X, Y); a disabled image is drawn desaturated.
    // An index outside the list draws nothing.
    void Draw(QPainter &p, int x, int y, int index, bool enabled = true) const;

private:
    int FWidth;
    int FHeight;
    QList<QPixmap> FImages;
};
