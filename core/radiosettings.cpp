// SPDX-License-Identifier: GPL-3.0-or-later
#include "radiosettings.h"

// Joins maker and name with a blank only when both are present.
QString radioModelText(const RadioModel &model)
{
    if (model.maker.isEmpty())
        return model.name;
    if (model.name.isEmpty())
        return model.maker;
    return model.maker + QLatin1Char(' ') + model.name;
}
