#pragma once

#include <QJsonObject>

namespace Tabulon {

class Report;

/**
 * The composed layout of a report as JSON: the page (paper, orientation and
 * margins in millimetres, band width in report pixels), the report title,
 * and every band in the report's order with its type, name, height and
 * elements. An element gives its band, kind, name, left, top, width, height,
 * caption, expression, mask, font (family, points, bold, underline),
 * alignment, and what else its kind uses (data field, system data, shape
 * kind, align-to-band, auto-size). Equal layouts give equal objects.
 */
QJsonObject reportLayoutJson(const Report &report);

} // namespace Tabulon
