// The configuration file as the window uses it: message boxes on reading, errors to the caller on saving.
#include "seams.h"
#include "ukv284.h"

void TFKV284::ReadConfig()
{
    const ConfigReadResult result = ReadConfigFile(ConfigFilePath());
    if (result.status != ConfigReadResult::Ok) {
        Seams().showMessage(this, windowTitle(), result.message);
        return;
    }
    const ConfigValues &v = result.values;
    m_radio.SerialPortName = v.SerialPortName;
    m_radio.ProgramUsaFormat = v.ProgramUsaFormat;
    m_radio.ProgramZeroSuppression = v.ProgramZeroSuppression;
    m_radio.BlinkingCursor = v.BlinkingCursor;
    m_radio.LcdBacklight = v.LcdBacklight;
    m_radio.UseEncoderConf = v.UseEncoderConf;
    m_radio.PollEncoder = v.PollEncoder;
    m_radio.ProgramStep = v.ProgramStep;
    m_configReadThisRun = true;
}

void TFKV284::SaveConfig()
{
    const RadioState &s = m_radio;
    ConfigValues v;
    v.SerialPortName = s.SerialPortName;
    v.ProgramZeroSuppression = s.ProgramZeroSuppression;
    v.ProgramUsaFormat = s.ProgramUsaFormat;
    v.BlinkingCursor = s.BlinkingCursor;
    v.LcdBacklight = s.LcdBacklight;
    v.UseEncoderConf = s.UseEncoderConf;
    v.PollEncoder = s.PollEncoder;
    v.ProgramStep = s.ProgramStep;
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
