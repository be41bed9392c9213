#pragma once

#include "pagesetupfile.h"

#include <QString>
#include <QStringList>

#include <optional>

using namespace Tabulon;

/** Page settings given on the command line: each one set takes the place of the settings file's. */
struct PageOptions
{
    std::optional<bool> landscape;
    std::optional<QStringList> margins; // left, top, right, bottom in millimetres, as typed
    std::optional<QString> decimals;
    std::optional<bool> separator;
    std::optional<QStringList> headerLines;
};

/**
 * Reads the texts of --margins L,T,R,B, --decimals N and --separator on|off
 * into options; the message for a text that does not fit, empty when all do.
 */
QString parsePageOptions(const QString &margins, const QString &decimals, const QString &separator,
                         PageOptions &options);

/** The settings with the options given put in their place. */
PageSetupSettings withPageOptions(PageSetupSettings settings, const PageOptions &options);
