#pragma once

#include <QImage>

/** The grid window's side picture: its heading in dark letters over a patterned orange ground, 192 x 550. */
QImage headingPicture();
