// SPDX-License-Identifier: GPL-3.0-or-later
#include "hamlibrig.h"

#include <hamlib/rig.h>

#include <QCoreApplication>

#include <algorithm>
#include <clocale>
#include <mutex>
#include <optional>

namespace {

// libhamlib's tables of backends are filled once, before any rig is made, from whichever thread comes
// first; its own debug output would go to the terminal the program was started from.
void prepareHamlib()
{
    static std::once_flag once;
    std::call_once(once, [] {
        rig_set_debug(RIG_DEBUG_NONE);
        rig_load_all_backends();
    });
}

int collectModel(const rig_caps *caps, rig_ptr_t data)
{
    auto *models = static_cast<std::vector<RadioModel> *>(data);
    const bool network = caps->port_type == RIG_PORT_NETWORK || caps->port_type == RIG_PORT_UDP_NETWORK;
    models->push_back({static_cast<int>(caps->rig_model), QString::fromUtf8(caps->mfg_name),
                       QString::fromUtf8(caps->model_name), network});
    // Go on with the next model.
    return 1;
}

bool setConf(RIG *rig, const char *name, const QByteArray &value)
{
    const token_t token = rig_token_lookup(rig, name);
    return token != RIG_CONF_END && rig_set_conf(rig, token, value.constData()) == RIG_OK;
}

} // namespace

void useHamlibNumericLocale()
{
    std::setlocale(LC_NUMERIC, "C");
}

std::vector<RadioModel> hamlibModels()
{
    prepareHamlib();
    std::vector<RadioModel> models;
    rig_list_foreach(collectModel, &models);
    std::sort(models.begin(), models.end(), [](const RadioModel &a, const RadioModel &b) {
        const int maker = QString::compare(a.maker, b.maker, Qt::CaseInsensitive);
        if (maker != 0)
            return maker < 0;
        const int name = QString::compare(a.name, b.name, Qt::CaseInsensitive);
        return name != 0 ? name < 0 : a.number < b.number;
    });
    return models;
}

std::optional<RadioModel> hamlibModel(int number)
{
    prepareHamlib();
    const rig_caps *caps = rig_get_caps(static_cast<rig_model_t>(number));
    if (!caps)
        return std::nullopt;
    std::vector<RadioModel> one;
    collectModel(caps, &one);
    return one.front();
}

QString hamlibErrorText(int code)
{
    // rigerror() of libhamlib 4.5 gives its debug log rather than the error's text; rigerror2() the text
    // alone, ended by a line feed, written into one static buffer that every thread shares: one thread at a
    // time writes it and copies it out.
    static std::mutex bufferInUse;
    const std::lock_guard<std::mutex> lock(bufferInUse);
    const char *text = rigerror2(code < 0 ? code : -code);
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

std::unique_ptr<HamlibRig> HamlibRig::open(const RadioSettings &settings, QString &error)
{
    prepareHamlib();
    RIG *rig = rig_init(static_cast<rig_model_t>(settings.model));
    if (!rig) {
        error = QCoreApplication::translate("HamlibRig", "libhamlib has no model %1").arg(settings.model);
        return nullptr;
    }
    const QByteArray path = settings.port.toLocal8Bit();
    if (path.size() >= HAMLIB_FILPATHLEN || (!path.isEmpty() && !setConf(rig, "rig_pathname", path)) ||
        (settings.speed > 0 && !setConf(rig, "serial_speed", QByteArray::number(settings.speed)))) {
        error = QCoreApplication::translate("HamlibRig", "the port or the speed is not one this model takes");
        rig_cleanup(rig);
        return nullptr;
    }
    const int opened = rig_open(rig);
    if (opened != RIG_OK) {
        error = hamlibErrorText(opened);
        rig_cleanup(rig);
        return nullptr;
    }
    // Every reading asks the radio: a cached frequency would miss the dial.
    rig_set_cache_timeout_ms(rig, HAMLIB_CACHE_FREQ, 0);
    return std::unique_ptr<HamlibRig>(new HamlibRig(rig));
}

HamlibRig::~HamlibRig()
{
    rig_close(m_rig);
    rig_cleanup(m_rig);
}

int64_t HamlibRig::toleranceHz() const
{
    // The finest step the radio tunes by; the state has it from the model, or from the far end for the
    // network models.
    int64_t finest = 0;
    for (const tuning_step_list &step : m_rig->state.tuning_steps) {
        if (RIG_IS_TS_END(step))
            break;
        if (step.ts > 0 && (finest == 0 || step.ts < finest))
            finest = step.ts;
    }
    return finest;
}

bool HamlibRig::frequency(double &hz, QString &error)
{
    freq_t freq = 0;
    const int result = rig_get_freq(m_rig, RIG_VFO_CURR, &freq);
    if (result != RIG_OK) {
        error = hamlibErrorText(result);
        return false;
    }
    hz = freq;
    return true;
}

bool HamlibRig::setFrequency(int64_t hz, QString &error)
{
    const int result = rig_set_freq(m_rig, RIG_VFO_CURR, static_cast<freq_t>(hz));
    if (result != RIG_OK) {
        error = hamlibErrorText(result);
        return false;
    }
    return true;
}
