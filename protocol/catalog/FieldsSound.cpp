// Register fields of the sound pages: the sound options byte, the seven channels' start volume
// and gain, the two microphone blocks (tone, graphic and parametric equaliser) and the main
// output's six parameters.
#include "protocol/catalog/FieldCatalog.h"

namespace
{
// Adds the rows for the sound options byte, the channels' start volume and gain, the tone and
// equaliser settings of two microphones and the main output parameters. Apart from the options
// byte the areas lie end to end, and their addresses are computed from channel, microphone and
// band numbers, so a changed entry size would shift all that follows it. Levels that can fall
// below zero are marked signed and stored as two's complement bytes.
constexpr stFIELDVALUE s_aEqType[] = {
    {0, "graphic"},
    {1, "parametric"},
};
constexpr stFIELDVALUE s_aStartVolume[] = {
    {0, "keep_last"},
    {1, "set_at_start"},
};

// Channels 1..7: MODE #1..#5, MIC #1, MIC #2.
std::string ChannelName(int nChannel)
{
    // Channels 6 and 7 become MIC #1 and MIC #2 by subtracting the five modes.
    return nChannel <= 5 ? FieldName("MODE #%d", nChannel) : FieldName("MIC #%d", nChannel - 5);
}

const char* const s_apszGeqBands[] = {"125 Hz", "250 Hz", "400 Hz", "630 Hz", "1 kHz",
                                      "1.6 kHz", "2.5 kHz", "4 kHz", "8 kHz", "16 kHz"};
} // namespace

void AddSoundFields(CFieldTable& t)
{
    t.Flag("sound.mic1.phantom", 0x0004, 0, "Phantom power (48 V) on MIC #1");
    t.List("sound.mic.eq_type", 0x0004, 1, 1, 1, s_aEqType,
           "Equaliser of the microphones: graphic or parametric");
    t.Flag("sound.mic.compressor", 0x0004, 2, "Compressor of the microphones");

    for (int nChannel = 1; nChannel <= 7; ++nChannel)
    {
        // Two registers per channel: start volume and mode share the first, gain fills the second.
        // Channel 6 is at 0x010A with its gain at 0x010B.
        const auto wReg = static_cast<uint16_t>(0x0100 + 2 * (nChannel - 1));
        const std::string strName = ChannelName(nChannel);
        t.Number(FieldName("sound.channel%d.start.volume", nChannel), wReg, 1, 0, 7,
                 FieldName("Volume %s starts with", strName.c_str()))
            .Range(0, 99);
        // Bit 7 sits above the seven volume bits, so volume 60 with set_at_start is 128 + 60 = 188
        // (0xBC).
        t.List(FieldName("sound.channel%d.start.mode", nChannel), wReg, 1, 7, 1, s_aStartVolume,
               FieldName("Whether %s starts with its start volume", strName.c_str()));
        t.Number(FieldName("sound.channel%d.gain", nChannel), static_cast<uint16_t>(wReg + 1), 1,
                 0, 8, FieldName("Gain of %s", strName.c_str()))
            .Signed()
            .Range(-10, 10)
            .Unit("dB");
    }

    for (int nMic = 1; nMic <= 2; ++nMic)
    {
        // A block is 33 bytes: 3 tone, 10 graphic bands and 5 parametric entries of 4. The second
        // block starts at 0x012F and ends at 0x014F, just before the main output registers at
        // 0x0150.
        const auto wBlock = static_cast<uint16_t>(0x010E + 33 * (nMic - 1));
        const char* const apszTone[] = {"bass", "mid", "treble"};
        for (int i = 0; i < 3; ++i)
            t.Number(FieldName("sound.mic%d.%s", nMic, apszTone[i]),
                     static_cast<uint16_t>(wBlock + i), 1, 0, 8,
                     FieldName("Tone of MIC #%d: %s", nMic, apszTone[i]))
                .Signed()
                .Range(-14, 14)
                .Unit("dB");
        // Bands count from 1 in the names, but the address and the label table count from 0, hence
        // the - 1 in both.
        for (int nBand = 1; nBand <= 10; ++nBand)
            t.Number(FieldName("sound.mic%d.geq.band%d", nMic, nBand),
                     static_cast<uint16_t>(wBlock + 3 + nBand - 1), 1, 0, 8,
                     FieldName("Graphic equaliser of MIC #%d, band %s", nMic,
                               s_apszGeqBands[nBand - 1]))
                .Signed()
                .Range(-15, 15)
                .Unit("dB");
        for (int nBand = 1; nBand <= 5; ++nBand)
        {
            // An entry is a two-byte frequency, then Q, then gain. Band 3 of the second microphone
            // starts at 0x012F + 13 + 8 = 0x0144.
            const auto wEntry = static_cast<uint16_t>(wBlock + 13 + 4 * (nBand - 1));
            // 0 in the frequency or Q stands for the band's default: shown, never stored, so
            // a writer keeps to the range the curve can reach.
            t.Number(FieldName("sound.mic%d.peq.band%d.frequency", nMic, nBand), wEntry, 2, 0, 16,
                     FieldName("Parametric equaliser of MIC #%d, band #%d: centre frequency",
                               nMic, nBand))
                .Range(10, 19672)
                .Unit("Hz");
            t.Number(FieldName("sound.mic%d.peq.band%d.q", nMic, nBand),
                     static_cast<uint16_t>(wEntry + 2), 1, 0, 8,
                     FieldName("Parametric equaliser of MIC #%d, band #%d: Q", nMic, nBand))
                .Range(1, 15);
            t.Number(FieldName("sound.mic%d.peq.band%d.gain", nMic, nBand),
                     static_cast<uint16_t>(wEntry + 3), 1, 0, 8,
                     FieldName("Parametric equaliser of MIC #%d, band #%d: gain", nMic, nBand))
                .Signed()
                .Range(-25, 25)
                .Unit("dB");
        }
    }

    struct stMAINOUT
    {
        int nLow;
        int nHigh;
        bool bSigned;
    };
    // One entry per parameter in register order, P1 at 0x0150 to P6 at 0x0155. The -57 of P3 to P5
    // is stored as 0xC7.
    const stMAINOUT aMain[] = {{1, 10, false}, {1, 10, false}, {-57, 6, true},
                               {-57, 6, true}, {-57, 6, true}, {0, 8, false}};
    for (int i = 0; i < 6; ++i)
    {
        // The reference is used only until the next row is added, since the rows are held in a
        // vector whose growth moves them.
        stFIELD& field = t.Number(FieldName("sound.main.p%d", i + 1),
                                  static_cast<uint16_t>(0x0150 + i), 1, 0, 8,
                                  FieldName("Main output parameter P%d", i + 1));
        if (aMain[i].bSigned)
            field.Signed();
        field.Range(aMain[i].nLow, aMain[i].nHigh);
    }
}
