// The configuration file as the window uses it: message boxes on reading, errors to the caller on saving.
#include "seams.h"
#include "ukv284.h"

namespace {

// The stored keys carry the same names in the radio state and in the file's values: one list serves both
// directions.
template <class From, class To>
void CopyStoredKeys(const From &from, To &to)
{
    to.SerialPortName = from.SerialPortName;
    to.ProgramUsaFormat = from.ProgramUsaFormat;
    to.ProgramZeroSuppression = from.ProgramZeroSuppression;
    to.BlinkingCursor = from.BlinkingCursor;
    to.LcdBacklight = from.LcdBacklight;
    to.UseEncoderConf = from.UseEncoderConf;
    to.PollEncoder = from.PollEncoder;
    to.ProgramStep = from.ProgramStep;
}

} // namespace

void TFKV284::ReadConfig()
{
    const ConfigReadResult result = ReadConfigFile(ConfigFilePath());
    if (result.status != ConfigReadResult::Ok) {
        Seams().showMessage(this, windowTitle(), result.message);
        return;
    }
    CopyStoredKeys(result.values, m_radio);
    m_configReadThisRun = true;
}

void TFKV284::SaveConfig()
{
    ConfigValues v;
    CopyStoredKeys(m_radio, v);
    const QString path = ConfigFilePath();
    // Until the file has been read, memory holds start-up values: keep what is stored for every key that
    // the operator has not set in this run.
    if (!m_configReadThisRun)
        v = MergeWithStoredConfig(path, v, m_configSetThisRun);
    QString note;
    SaveConfigFile(path, v, &note);
    if (!note.isEmpty())
        setStatusText(note);
}
