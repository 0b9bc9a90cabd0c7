<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it" sourcelanguage="en">
<context>
    <name>AboutWindow</name>
    <message>
        <location filename="../ui/aboutwindow.cpp" line="+29"/>
        <source>Info</source>
        <translation>Informazioni</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Quelvan KV284 Encoder
PC Control Program
Version %1





For details see:</source>
        <translation>Quelvan KV284 Encoder
Programma di controllo da PC
Versione %1





Per i dettagli vedere:</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>AllowList</name>
    <message>
        <location filename="../core/allowlist.cpp" line="+20"/>
        <source>&apos;%1&apos; is not an IPv4 host or network (%2)</source>
        <translation>&apos;%1&apos; non è un host o una rete IPv4 (%2)</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>the prefix is 0 to 32</source>
        <translation>il prefisso va da 0 a 32</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>four numbers 0 to 255 with dots</source>
        <translation>quattro numeri da 0 a 255 separati da punti</translation>
    </message>
</context>
<context>
    <name>ChannelCsv</name>
    <message>
        <location filename="../store/channelcsv.cpp" line="+113"/>
        <source>%1 is not a frequency in MHz</source>
        <translation>%1 non è una frequenza in MHz</translation>
    </message>
    <message>
        <location line="+26"/>
        <location filename="../store/channellabels.cpp" line="+69"/>
        <source>%1 fields where the header has %2</source>
        <translation>%1 campi dove l&apos;intestazione ne ha %2</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>out of memory</source>
        <translation>memoria esaurita</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>a quote out of place</source>
        <translation>virgolette fuori posto</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>a quoted field that does not end</source>
        <translation>un campo tra virgolette che non finisce</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>bytes that are not UTF-8 text</source>
        <translation>byte che non sono testo UTF-8</translation>
    </message>
    <message>
        <location line="-73"/>
        <location line="+167"/>
        <location filename="../store/channellabels.cpp" line="+24"/>
        <source>%1 is not a frequency in hertz</source>
        <translation>%1 non è una frequenza in hertz</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>no header naming the columns</source>
        <translation>manca l&apos;intestazione che nomina le colonne</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>the header names neither Channel and Frequency (Hz) nor Location and Frequency</source>
        <translation>l&apos;intestazione non nomina né Channel e Frequency (Hz) né Location e Frequency</translation>
    </message>
    <message>
        <location line="+14"/>
        <location filename="../store/channellabels.cpp" line="-17"/>
        <source>%1 is not a channel number from 0 to 999</source>
        <translation>%1 non è un numero di canale da 0 a 999</translation>
    </message>
    <message>
        <location line="+4"/>
        <location filename="../store/channellabels.cpp" line="+5"/>
        <source>channel %1 is given twice, first on line %2</source>
        <translation>il canale %1 compare due volte, la prima alla riga %2</translation>
    </message>
    <message>
        <location line="+82"/>
        <source>the header is not Band, From (Hz), To (Hz), Mode</source>
        <translation>l&apos;intestazione non è Band, From (Hz), To (Hz), Mode</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>the band ends before it begins</source>
        <translation>la banda finisce prima di cominciare</translation>
    </message>
</context>
<context>
    <name>ChannelDraft</name>
    <message>
        <location filename="../store/channeldraft.cpp" line="+17"/>
        <location line="+36"/>
        <source>line %1: %2</source>
        <translation>riga %1: %2</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>not three fields</source>
        <translation>non sono tre campi</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>not a channel from 0 to 999</source>
        <translation>non è un canale da 0 a 999</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>not a frequency in hertz</source>
        <translation>non è una frequenza in hertz</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>a record the encoder cannot have given</source>
        <translation>un record che l&apos;encoder non può aver dato</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>the channel is named again</source>
        <translation>il canale è nominato di nuovo</translation>
    </message>
</context>
<context>
    <name>ChannelDraftFile</name>
    <message>
        <location filename="../session/channeldraftfile.cpp" line="+40"/>
        <source>The draft of unwritten changes %1 could not be removed.</source>
        <translation>Non è stato possibile rimuovere la bozza delle modifiche non scritte %1.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>The draft of unwritten changes %1 could not be written: %2</source>
        <translation>Non è stato possibile scrivere la bozza delle modifiche non scritte %1: %2</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>not read</source>
        <translation>non letto</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>empty</source>
        <translation>vuoto</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Channel %1: %2 -&gt; %3</source>
        <translation>Canale %1: %2 -&gt; %3</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>and %1 more</source>
        <translation>e altri %1</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>%1 cannot be read</source>
        <translation>%1 non può essere letto</translation>
    </message>
</context>
<context>
    <name>ChannelFile</name>
    <message>
        <location filename="../store/channelfile.cpp" line="+40"/>
        <source>read error</source>
        <translation>errore di lettura</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>line longer than %1 bytes</source>
        <translation>riga più lunga di %1 byte</translation>
    </message>
    <message>
        <location line="+72"/>
        <source>Reading channel #%1 from encoder.</source>
        <translation>Lettura del canale #%1 dall&apos;encoder.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Writing channel #%1 to file %2</source>
        <translation>Scrittura del canale #%1 nel file %2</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Reading channel #%1 from file %2</source>
        <translation>Lettura del canale #%1 dal file %2</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Skipping empty channel #%1</source>
        <translation>Canale #%1 vuoto, saltato</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Writing channel #%1 to encoder</source>
        <translation>Scrittura del canale #%1 nell&apos;encoder</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Channels file %1 written.</source>
        <translation>File dei canali %1 scritto.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Error writing channel file %1</source>
        <translation>Errore di scrittura del file dei canali %1</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Error reading channel file %1</source>
        <translation>Errore di lettura del file dei canali %1</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Encoder not reachable on %1; channels file %2 not changed.</source>
        <translation>Encoder non raggiungibile su %1; file dei canali %2 non modificato.</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Channels file %1 not restored: it is not a regular file</source>
        <translation>File dei canali %1 non ripristinato: non è un file regolare</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Channels file %1 not restored: it is larger than %2 MiB</source>
        <translation>File dei canali %1 non ripristinato: è più grande di %2 MiB</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Channels file %1 not restored: line %2 is longer than %3 bytes</source>
        <translation>File dei canali %1 non ripristinato: la riga %2 è più lunga di %3 byte</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Channels file %1 not restored: line %2 holds a control byte</source>
        <translation>File dei canali %1 non ripristinato: la riga %2 contiene un byte di controllo</translation>
    </message>
    <message>
        <location filename="../store/channelfile.h" line="+15"/>
        <source>Channel files (*.chn);;All files (*.*)</source>
        <translation>File dei canali (*.chn);;Tutti i file (*.*)</translation>
    </message>
</context>
<context>
    <name>ChannelFiles</name>
    <message>
        <location filename="../session/channelfiles.cpp" line="+40"/>
        <source>it cannot be read</source>
        <translation>non si può leggere</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+3"/>
        <source>it is larger than %1 MiB</source>
        <translation>è più grande di %1 MiB</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>%1 could not be written: %2</source>
        <translation>Non è stato possibile scrivere %1: %2</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>line %1: %2</source>
        <translation>riga %1: %2</translation>
    </message>
    <message>
        <location line="+61"/>
        <source>%1; and %2 more</source>
        <translation>%1; e altre %2</translation>
    </message>
    <message>
        <location line="+37"/>
        <source>Labels file %1 not read: %2</source>
        <translation>File delle etichette %1 non letto: %2</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Labels file %1: rows left out, the others are shown (the file as it is will be kept as %2 when the labels are next written): %3</source>
        <translation>File delle etichette %1: righe tralasciate, le altre sono mostrate (il file così com&apos;è sarà conservato come %2 quando le etichette saranno scritte di nuovo): %3</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>%1 was left as it is, for it cannot be read: %2</source>
        <translation>%1 è stato lasciato com&apos;era, perché non si può leggere: %2</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>Band table %1 not read, the usual bands are shown: %2</source>
        <translation>Tabella delle bande %1 non letta, si mostrano le bande usuali: %2</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Channel file %1 not opened: it cannot be read</source>
        <translation>File di canali %1 non aperto: non si può leggere</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Channel file %1 not opened: %2</source>
        <translation>File di canali %1 non aperto: %2</translation>
    </message>
    <message>
        <location line="+35"/>
        <location line="+5"/>
        <location line="+10"/>
        <source>%1 not imported: %2</source>
        <translation>%1 non importato: %2</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Nothing pasted: %1</source>
        <translation>Nulla incollato: %1</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>the clipboard holds no rows</source>
        <translation>gli appunti non contengono righe</translation>
    </message>
    <message>
        <location line="+59"/>
        <source>&quot;%1&quot; is not a channel number from 0 to 999</source>
        <translation>&quot;%1&quot; non è un numero di canale da 0 a 999</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>the rows run past channel 999</source>
        <translation>le righe vanno oltre il canale 999</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>channel %1 is given twice, first on line %2</source>
        <translation>il canale %1 compare due volte, la prima alla riga %2</translation>
    </message>
</context>
<context>
    <name>ChannelRecord</name>
    <message>
        <location filename="../store/channelrecord.cpp" line="+61"/>
        <source>it is larger than %1 MiB</source>
        <translation>è più grande di %1 MiB</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>longer than %1 bytes</source>
        <translation>più lunga di %1 byte</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>a control byte</source>
        <translation>un byte di controllo</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+3"/>
        <location line="+23"/>
        <source>it cannot be read</source>
        <translation>non si può leggere</translation>
    </message>
    <message>
        <location line="-12"/>
        <source>&quot;%1&quot; is not a channel number from 000 to 999</source>
        <translation>&quot;%1&quot; non è un numero di canale da 000 a 999</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>channel %1 is given twice, first on line %2</source>
        <translation>il canale %1 compare due volte, la prima alla riga %2</translation>
    </message>
</context>
<context>
    <name>ChannelSync</name>
    <message>
        <location filename="../session/channelsync.cpp" line="+37"/>
        <source>%1 and %2 more</source>
        <translation>%1 e altri %2</translation>
    </message>
    <message>
        <location line="+233"/>
        <source>the encoder did not set the VFO to it</source>
        <translation>l&apos;encoder non vi ha portato il VFO</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>no answer to the frequency</source>
        <translation>nessuna risposta alla frequenza</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>the encoder gave back &quot;%1&quot;</source>
        <translation>l&apos;encoder ha restituito &quot;%1&quot;</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>no answer when read back</source>
        <translation>nessuna risposta alla rilettura</translation>
    </message>
    <message>
        <location line="+102"/>
        <source>Channels read from the encoder: %1 of %2.</source>
        <translation>Canali letti dall&apos;encoder: %1 su %2.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Channels read from the encoder: %1 of %2; did not answer: %3.</source>
        <translation>Canali letti dall&apos;encoder: %1 su %2; senza risposta: %3.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Reading stopped: %1 of %2 channels read.</source>
        <translation>Lettura fermata: %1 canali letti su %2.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Encoder not reachable on %1; %2 of %3 channels read.</source>
        <translation>Encoder non raggiungibile su %1; %2 canali letti su %3.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Channels written: %1 of %2.</source>
        <translation>Canali scritti: %1 su %2.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Writing stopped: %1 of %2 channels written.</source>
        <translation>Scrittura fermata: %1 canali scritti su %2.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Encoder not reachable on %1; %2 of %3 channels written.</source>
        <translation>Encoder non raggiungibile su %1; %2 canali scritti su %3.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Did not take: %1.</source>
        <translation>Non accettati: %1.</translation>
    </message>
</context>
<context>
    <name>ChannelTableModel</name>
    <message>
        <location filename="../session/channeltablemodel.cpp" line="+52"/>
        <source>Channel %1 holds a record that is not a frequency (&quot;%2&quot;); the table does not change it.</source>
        <translation>Il canale %1 contiene un record che non è una frequenza (&quot;%2&quot;); la tabella non lo cambia.</translation>
    </message>
    <message>
        <location line="+21"/>
        <location line="+34"/>
        <location line="+74"/>
        <source>empty</source>
        <translation>vuoto</translation>
    </message>
    <message>
        <location line="-93"/>
        <source>did not take: %1</source>
        <translation>non accettato: %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>changed</source>
        <translation>modificato</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>label stale</source>
        <translation>etichetta superata</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>not read</source>
        <translation>non letto</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Type a frequency as Go to Frequency takes it. No command of the encoder empties a channel, so a frequency cannot be cleared.</source>
        <translation>Scrivere una frequenza come la accetta Vai alla frequenza. Nessun comando dell&apos;encoder svuota un canale, quindi una frequenza non si può cancellare.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Read: %1; to write: %2.</source>
        <translation>Letta: %1; da scrivere: %2.</translation>
    </message>
    <message>
        <location line="+62"/>
        <source>Given for %1; the channel holds %2 now.</source>
        <translation>Data per %1; ora il canale contiene %2.</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Channel</source>
        <translation>Canale</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Frequency</source>
        <translation>Frequenza</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Label</source>
        <translation>Etichetta</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Notes</source>
        <translation>Note</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Band</source>
        <translation>Banda</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>State</source>
        <translation>Stato</translation>
    </message>
</context>
<context>
    <name>ChannelTransfer</name>
    <message>
        <location filename="../session/channeltransfer.cpp" line="+30"/>
        <source>Backup stopped, channels file %1 not changed.</source>
        <translation>Salvataggio interrotto, file dei canali %1 non modificato.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Restore stopped after 1 channel</source>
        <translation>Ripristino interrotto dopo 1 canale</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Restore stopped after %1 channels</source>
        <translation>Ripristino interrotto dopo %1 canali</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Encoder not reachable on %1; restore stopped after 1 channel</source>
        <translation>Encoder non raggiungibile su %1; ripristino interrotto dopo 1 canale</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Encoder not reachable on %1; restore stopped after %2 channels</source>
        <translation>Encoder non raggiungibile su %1; ripristino interrotto dopo %2 canali</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>%1 and %2 more</source>
        <translation>%1 e altri %2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>1 channel did not answer, even when asked again: %1.</source>
        <translation>1 canale non ha risposto, nemmeno alla seconda richiesta: %1.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 channels did not answer, even when asked again: %2.</source>
        <translation>%1 canali non hanno risposto, nemmeno alla seconda richiesta: %2.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>A restore from this backup leaves them out.</source>
        <translation>Un ripristino da questo salvataggio li tralascia.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Incomplete backup</source>
        <translation>Salvataggio incompleto</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Replace %1 with this backup?</source>
        <translation>Sostituire %1 con questo salvataggio?</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Keep the old file</source>
        <translation>Conserva il vecchio file</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Replace</source>
        <translation>Sostituisci</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Save this backup as %1?</source>
        <translation>Salvare questo salvataggio come %1?</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Discard</source>
        <translation>Scarta</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Save</source>
        <translation>Salva</translation>
    </message>
    <message>
        <location line="+88"/>
        <source>Enter backup filename:</source>
        <translation>Nome del file di salvataggio:</translation>
    </message>
    <message>
        <location line="+82"/>
        <source>Enter filename to restore:</source>
        <translation>Nome del file da ripristinare:</translation>
    </message>
    <message>
        <location line="+105"/>
        <source>Incomplete backup discarded, channels file %1 not changed.</source>
        <translation>Salvataggio incompleto scartato, file dei canali %1 non modificato.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Incomplete backup discarded, channels file %1 not written.</source>
        <translation>Salvataggio incompleto scartato, file dei canali %1 non scritto.</translation>
    </message>
</context>
<context>
    <name>ChannelWindow</name>
    <message>
        <location filename="../ui/channelwindow.cpp" line="+45"/>
        <source>Channel files (*.chn);;All files (*)</source>
        <translation>File di canali (*.chn);;Tutti i file (*)</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>CSV files (*.csv);;All files (*)</source>
        <translation>File CSV (*.csv);;Tutti i file (*)</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>%1 and %2 more</source>
        <translation>%1 e altri %2</translation>
    </message>
    <message>
        <location line="+10"/>
        <location line="+108"/>
        <source>Channels</source>
        <translation>Canali</translation>
    </message>
    <message>
        <location line="-75"/>
        <source>Left out of the unwritten changes kept in %1: %2</source>
        <translation>Escluse dalle modifiche non scritte conservate in %1: %2</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The channel table had changes that were not written to the encoder when the program last ended:
%1
Put them back in the table as changes to write? Nothing is written until you choose Write.</source>
        <translation>La tabella dei canali aveva modifiche non scritte nell&apos;encoder quando il programma è terminato l&apos;ultima volta:
%1
Rimetterle nella tabella come modifiche da scrivere? Nulla viene scritto finché non scegli Scrivi.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Put them back</source>
        <translation>Rimettile nella tabella</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Discard them</source>
        <translation>Scartale</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Unwritten changes kept from the last session</source>
        <translation>Modifiche non scritte conservate dall&apos;ultima sessione</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Filter</source>
        <translation>Filtro</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Filter by text</source>
        <translation>Filtra per testo</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Filter by band</source>
        <translation>Filtra per banda</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>C&amp;hanged only</source>
        <translation>Solo m&amp;odificati</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>E&amp;mpty only</source>
        <translation>Solo v&amp;uoti</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Go to channel:</source>
        <translation>&amp;Vai al canale:</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Go to channel</source>
        <translation>Vai al canale</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Not read yet: choose Read from encoder or Open channel file.</source>
        <translation>Non ancora letti: scegliere Leggi dall&apos;encoder o Apri file di canali.</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>Message</source>
        <translation>Messaggio</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Channels done</source>
        <translation>Canali fatti</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+365"/>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <location line="-323"/>
        <source>&amp;File</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Read from encoder</source>
        <translation>&amp;Leggi dall&apos;encoder</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Open channel file...</source>
        <translation>&amp;Apri file di canali...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Save channel file...</source>
        <translation>&amp;Salva file di canali...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Import CSV...</source>
        <translation>&amp;Importa CSV...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Export CSV...</source>
        <translation>&amp;Esporta CSV...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Export CSV for &amp;channel editors...</source>
        <translation>Esporta CSV per e&amp;ditor di canali...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Write changes...</source>
        <translation>S&amp;crivi le modifiche...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Re&amp;try the writes that did not take</source>
        <translation>&amp;Riprova le scritture non accettate</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Close</source>
        <translation>C&amp;hiudi</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Edit</source>
        <translation>&amp;Modifica</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Undo</source>
        <translation>&amp;Annulla</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Redo</source>
        <translation>&amp;Ripeti</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>&amp;Copy rows</source>
        <translation>&amp;Copia righe</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Paste</source>
        <translation>&amp;Incolla</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>C&amp;lear label and notes</source>
        <translation>Cance&amp;lla etichetta e note</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Go to channel...</source>
        <translation>&amp;Vai al canale...</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Read from the encoder.</source>
        <translation>Letti dall&apos;encoder.</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>Write 1 change</source>
        <translation>Scrivi 1 modifica</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Write %1 changes</source>
        <translation>Scrivi %1 modifiche</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>All bands</source>
        <translation>Tutte le bande</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Outside the bands</source>
        <translation>Fuori dalle bande</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>The %1 changes not written to the encoder yet are dropped.</source>
        <translation>Le %1 modifiche non ancora scritte nell&apos;encoder vanno perse.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Keep them</source>
        <translation>Tienile</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Read from encoder</source>
        <translation>Leggi dall&apos;encoder</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Read</source>
        <translation>Leggi</translation>
    </message>
    <message>
        <location line="+7"/>
        <location line="+2"/>
        <source>Open channel file</source>
        <translation>Apri file di canali</translation>
    </message>
    <message>
        <location line="-2"/>
        <source>Open</source>
        <translation>Apri</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Read from the channel file %1.</source>
        <translation>Letti dal file di canali %1.</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Save channel file</source>
        <translation>Salva file di canali</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Channel file %1 written.</source>
        <translation>File di canali %1 scritto.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Import CSV</source>
        <translation>Importa CSV</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Import %1</source>
        <translation>Importa %1</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 changes nothing.</source>
        <translation>%1 non cambia nulla.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 imported: %2 channels.</source>
        <translation>%1 importato: %2 canali.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Export CSV for channel editors</source>
        <translation>Esporta CSV per editor di canali</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Export CSV</source>
        <translation>Esporta CSV</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>%1 written.</source>
        <translation>%1 scritto.</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>not read</source>
        <translation>non letto</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>empty</source>
        <translation>vuoto</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Channel %1: %2 -&gt; %3</source>
        <translation>Canale %1: %2 -&gt; %3</translation>
    </message>
    <message>
        <location line="+54"/>
        <source>%1 rows copied.</source>
        <translation>%1 righe copiate.</translation>
    </message>
    <message>
        <location line="+20"/>
        <location line="+2"/>
        <source>Paste</source>
        <translation>Incolla</translation>
    </message>
    <message>
        <location line="-1"/>
        <source>The paste replaces what %1 channels hold: %2.</source>
        <translation>Incollare sostituisce il contenuto di %1 canali: %2.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Paste %1 rows</source>
        <translation>Incolla %1 righe</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>%1 rows pasted.</source>
        <translation>%1 righe incollate.</translation>
    </message>
    <message>
        <location line="+25"/>
        <location line="+39"/>
        <source>No command of the encoder empties a channel, so a frequency cannot be cleared.</source>
        <translation>Nessun comando dell&apos;encoder svuota un canale, quindi una frequenza non si può cancellare.</translation>
    </message>
    <message>
        <location line="-38"/>
        <source>Clear %1 cells</source>
        <translation>Cancella %1 celle</translation>
    </message>
    <message>
        <location line="+43"/>
        <source>Channel %1 not changed: %2</source>
        <translation>Canale %1 non cambiato: %2</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Edit channel %1</source>
        <translation>Modifica il canale %1</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>The labels were not kept: %1</source>
        <translation>Le etichette non sono state salvate: %1</translation>
    </message>
</context>
<context>
    <name>ChannelWriteDialog</name>
    <message>
        <location filename="../ui/channelwritedialog.cpp" line="+12"/>
        <source>Write changes</source>
        <translation>Scrivi le modifiche</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Channels to write</source>
        <translation>Canali da scrivere</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Write</source>
        <translation>&amp;Scrivi</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Write this change to the encoder? Each channel is read back to check it.</source>
        <translation>Scrivere questa modifica nell&apos;encoder? Ogni canale viene riletto per controllarlo.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Write these %1 changes to the encoder? Each channel is read back to check it.</source>
        <translation>Scrivere queste %1 modifiche nell&apos;encoder? Ogni canale viene riletto per controllarlo.</translation>
    </message>
</context>
<context>
    <name>ClientIndicator</name>
    <message>
        <location filename="../ui/clientindicator.cpp" line="+31"/>
        <source>Rig-control clients of the TCP server</source>
        <translation>Client di controllo radio del server TCP</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <location filename="../app/commandline.cpp" line="+43"/>
        <source>Try &apos;kv284control --help&apos; for more information.</source>
        <translation>Usare &apos;kv284control --help&apos; per maggiori informazioni.</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Controls the Quelvan KV284 Encoder over its serial port and serves its frequency to rig-control clients.</source>
        <translation>Controlla il Quelvan KV284 Encoder attraverso la sua porta seriale e ne fornisce la frequenza ai client di controllo radio.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Prints this help and exits.</source>
        <translation>Mostra questo aiuto ed esce.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Prints the program&apos;s name and version and exits.</source>
        <translation>Mostra il nome e la versione del programma ed esce.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Uses the serial port at &lt;path&gt; in this run instead of the configured one, without saving it.</source>
        <translation>Usa per questa esecuzione la porta seriale &lt;percorso&gt; invece di quella configurata, senza salvarla.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>path</source>
        <translation>percorso</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Connects to the encoder once the window is shown (Encoder, Connect).</source>
        <translation>Si collega all&apos;encoder appena la finestra viene mostrata (Encoder, Collega).</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Uses libhamlib&apos;s radio model &lt;number&gt; in this run, without saving it (1: the dummy rig, 2: a rigctld on the network; 0: no radio).</source>
        <translation>Usa il modello di radio &lt;numero&gt; di libhamlib in questa esecuzione, senza salvarlo (1: la radio fittizia, 2: un rigctld in rete; 0: nessuna radio).</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>number</source>
        <translation>numero</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The radio&apos;s serial device, or host:port for a network model.</source>
        <translation>Il dispositivo seriale della radio, o host:porta per un modello in rete.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>path|host:port</source>
        <translation>percorso|host:porta</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The radio&apos;s serial speed.</source>
        <translation>La velocità seriale della radio.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>baud</source>
        <translation>baud</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The radio&apos;s frequency is the encoder&apos;s plus HZ in this run.</source>
        <translation>In questa esecuzione la frequenza della radio è quella dell&apos;encoder più HZ.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The rig-control server listens on &lt;address:port&gt; in this run instead of 127.0.0.1:4538, without asking: a dotted IPv4 address or localhost, and a port from 1 to 65535.</source>
        <translation>Il server di controllo radio ascolta su &lt;indirizzo:porta&gt; in questa esecuzione invece che su 127.0.0.1:4538, senza chiedere: un indirizzo IPv4 in forma puntata o localhost, e una porta da 1 a 65535.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>address:port</source>
        <translation>indirizzo:porta</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Only these IPv4 hosts and networks may connect to the rig-control server in this run, for example 127.0.0.0/8,192.168.1.0/24.</source>
        <translation>Solo questi host e reti IPv4 possono collegarsi al server di controllo radio in questa esecuzione, per esempio 127.0.0.0/8,192.168.1.0/24.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>cidr,...</source>
        <translation>cidr,...</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Usage: %1 [options]</source>
        <translation>Uso: %1 [opzioni]</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Unexpected argument &apos;%1&apos;.</source>
        <translation>Argomento inatteso &apos;%1&apos;.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>The path after &apos;--port&apos; is empty.</source>
        <translation>Il percorso dopo &apos;--port&apos; è vuoto.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>&apos;%1&apos; is not a radio model number.</source>
        <translation>&apos;%1&apos; non è un numero di modello di radio.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>&apos;%1&apos; is not a serial speed.</source>
        <translation>&apos;%1&apos; non è una velocità seriale.</translation>
    </message>
    <message>
        <location line="+8"/>
        <location filename="../app/main.cpp" line="+53"/>
        <source>&apos;%1&apos; is not an offset in hertz that keeps the radio above 0 Hz.</source>
        <translation>&apos;%1&apos; non è uno scostamento in hertz che tiene la radio sopra 0 Hz.</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>&apos;--radio-port&apos; and &apos;--radio-speed&apos; need &apos;--radio-model&apos;.</source>
        <translation>&apos;--radio-port&apos; e &apos;--radio-speed&apos; richiedono &apos;--radio-model&apos;.</translation>
    </message>
</context>
<context>
    <name>ConfigFile</name>
    <message>
        <location filename="../store/configfile.cpp" line="+26"/>
        <source>Error reading config file</source>
        <translation>Errore di lettura del file di configurazione</translation>
    </message>
    <message>
        <location line="+92"/>
        <source>not a regular file</source>
        <translation>non è un file regolare</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>larger than %1 bytes</source>
        <translation>più grande di %1 byte</translation>
    </message>
    <message>
        <location line="+215"/>
        <source>Illegal character</source>
        <translation>Carattere non ammesso</translation>
    </message>
    <message>
        <location line="-59"/>
        <source>%1 (line %2, column %3)</source>
        <translation>%1 (riga %2, colonna %3)</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Unknown configuration version %1</source>
        <translation>Versione della configurazione sconosciuta: %1</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>The file will be kept as %1 when the options are next saved.</source>
        <translation>Il file sarà conservato come %1 al prossimo salvataggio delle opzioni.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>No configuration file found.
Plese select the encoder serial port

Serial port configuration dialog will be automatically invoked.</source>
        <translation>Nessun file di configurazione trovato.
Selezionare la porta seriale dell&apos;encoder

La finestra di configurazione della porta seriale verrà aperta automaticamente.</translation>
    </message>
    <message>
        <location line="+47"/>
        <source>Cannot read the configuration file %1: %2</source>
        <translation>Impossibile leggere il file di configurazione %1: %2</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Configuration file of version %1 kept as %2</source>
        <translation>File di configurazione della versione %1 conservato come %2</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Cannot move the configuration file %1 of another version to %2: %3</source>
        <translation>Impossibile spostare il file di configurazione %1 di un&apos;altra versione in %2: %3</translation>
    </message>
    <message>
        <location line="+13"/>
        <location line="+5"/>
        <location line="+13"/>
        <source>Cannot write the configuration file %1: %2</source>
        <translation>Impossibile scrivere il file di configurazione %1: %2</translation>
    </message>
    <message>
        <location line="-43"/>
        <source>Cannot move the unreadable configuration file %1 to %2: %3</source>
        <translation>Impossibile spostare il file di configurazione illeggibile %1 in %2: %3</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Unreadable configuration file kept as %1</source>
        <translation>File di configurazione illeggibile conservato come %1</translation>
    </message>
</context>
<context>
    <name>EncoderConnection</name>
    <message>
        <location filename="../session/encoderconnection.cpp" line="+113"/>
        <source>Can&apos;t open serial port %1: it is in use by another program</source>
        <translation>Impossibile aprire la porta seriale %1: è in uso da un altro programma</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Can&apos;t open serial port %1</source>
        <translation>Impossibile aprire la porta seriale %1</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Connecting to the encoder on %1...</source>
        <translation>Connessione all&apos;encoder su %1...</translation>
    </message>
    <message>
        <location line="+45"/>
        <source>This is not a KV284 encoder. It says: %1</source>
        <translation>Questo non è un encoder KV284. Risponde: %1</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Encoder not found...</source>
        <translation>Encoder non trovato...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>No reply received from encoder.
Check serial port and connections.

Do you want to reconfigure the serial port?</source>
        <translation>Nessuna risposta dall&apos;encoder.
Controllare la porta seriale e i collegamenti.

Riconfigurare la porta seriale?</translation>
    </message>
    <message>
        <location line="+186"/>
        <source>Found: %1</source>
        <translation>Trovato: %1</translation>
    </message>
    <message>
        <location line="-293"/>
        <source>Error sending command %1</source>
        <translation>Errore nell&apos;invio del comando %1</translation>
    </message>
    <message>
        <location line="+214"/>
        <source>Encoder on %1 is not answering</source>
        <translation>L&apos;encoder su %1 non risponde</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>Encoder unplugged from %1; waiting for it to come back (Encoder, Disconnect to stop)</source>
        <translation>Encoder scollegato da %1; in attesa che torni (Encoder, Scollega per smettere)</translation>
    </message>
    <message>
        <location line="+43"/>
        <source>Another device answers on %1: %2; waiting for the encoder (Encoder, Disconnect to stop)</source>
        <translation>Un altro dispositivo risponde su %1: %2; in attesa dell&apos;encoder (Encoder, Scollega per smettere)</translation>
    </message>
</context>
<context>
    <name>EncoderSession</name>
    <message>
        <location filename="../session/encodersession.cpp" line="+195"/>
        <source>Rig control open to the network</source>
        <translation>Controllo radio aperto alla rete</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The rig-control server would listen on %1. Any host on the allow-list (%2) could then read and change the frequency from the network; the protocol has no password and nothing is encrypted.</source>
        <translation>Il server di controllo radio ascolterebbe su %1. Ogni host della lista dei permessi (%2) potrebbe allora leggere e cambiare la frequenza dalla rete; il protocollo non ha password e niente è cifrato.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Keep the server as it is</source>
        <translation>Lascia il server com&apos;è</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Open to the network</source>
        <translation>Apri alla rete</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>&apos;%1&apos; is not address:port</source>
        <translation>&apos;%1&apos; non è indirizzo:porta</translation>
    </message>
    <message>
        <location line="+117"/>
        <source>Disconnected: the channel write did not put back the encoder&apos;s VFO, channel and mode.</source>
        <translation>Disconnesso: la scrittura dei canali non ha rimesso VFO, canale e modo dell&apos;encoder.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>The channel write holds the encoder&apos;s VFO, channel and mode until it has put them back.</source>
        <translation>La scrittura dei canali tiene VFO, canale e modo dell&apos;encoder finché non li ha rimessi.</translation>
    </message>
    <message>
        <location line="+45"/>
        <source>Save link trace</source>
        <translation>Salva la traccia del collegamento</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Text files (*.txt);;All files (*)</source>
        <translation>File di testo (*.txt);;Tutti i file (*)</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Error writing link trace file %1</source>
        <translation>Errore di scrittura del file di traccia del collegamento %1</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Link trace file %1 written.</source>
        <translation>File di traccia del collegamento %1 scritto.</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>1 change in the channel table has not been written to the encoder.</source>
        <translation>1 modifica nella tabella dei canali non è stata scritta nell&apos;encoder.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 changes in the channel table have not been written to the encoder.</source>
        <translation>%1 modifiche nella tabella dei canali non sono state scritte nell&apos;encoder.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Write them before the program ends?</source>
        <translation>Scriverle prima che il programma termini?</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The encoder is not connected: they can be written in a later session, or discarded.</source>
        <translation>L&apos;encoder non è connesso: si possono scrivere in una sessione successiva, oppure scartare.</translation>
    </message>
</context>
<context>
    <name>GoToFrequencyDialog</name>
    <message>
        <location filename="../ui/gotofrequencydialog.cpp" line="+16"/>
        <source>Go to Frequency</source>
        <translation>Vai alla frequenza</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>&amp;Frequency:</source>
        <translation>&amp;Frequenza:</translation>
    </message>
</context>
<context>
    <name>HamlibRig</name>
    <message>
        <location filename="../radio/hamlibrig.cpp" line="+91"/>
        <source>libhamlib has no model %1</source>
        <translation>libhamlib non ha il modello %1</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>the port or the speed is not one this model takes</source>
        <translation>questo modello non accetta la porta o la velocità</translation>
    </message>
</context>
<context>
    <name>LabeledIntegerEdit</name>
    <message>
        <location filename="../ui/stepdialog.cpp" line="+86"/>
        <source>%1 is not a valid number</source>
        <translation>%1 non è un numero valido</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <location filename="../ui/mainwindow.cpp" line="+128"/>
        <source>Status line</source>
        <translation>Riga di stato</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Programmable step</source>
        <translation>Passo programmabile</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>A wheel notch here moves the VFO by the programmable step.</source>
        <translation>Uno scatto della rotellina qui sposta il VFO del passo programmabile.</translation>
    </message>
    <message>
        <location line="+70"/>
        <source>&amp;File</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Channels...</source>
        <translation>&amp;Canali...</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Backup encoder channels to file...</source>
        <translation>&amp;Salva i canali dell&apos;encoder su file...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Restore encoder channels from file...</source>
        <translation>&amp;Ripristina i canali dell&apos;encoder da file...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Exit</source>
        <translation>Esci</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Encoder</source>
        <translation>&amp;Encoder</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Connect</source>
        <translation>&amp;Collega</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Disconnect</source>
        <translation>&amp;Scollega</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Go to &amp;Frequency...</source>
        <translation>Vai alla &amp;frequenza...</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Options</source>
        <translation>&amp;Opzioni</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Serial Port...</source>
        <translation>Porta &amp;seriale...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>TCP server address:port...</source>
        <translation>Indirizzo:porta del server TCP...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Radio...</source>
        <translation>&amp;Radio...</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Poll Encoder</source>
        <translation>&amp;Interroga l&apos;encoder</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>&amp;Use encoder configuration</source>
        <translation>&amp;Usa la configurazione dell&apos;encoder</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Set Programmable step value...</source>
        <translation>Imposta il passo programmabile...</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Numeric format</source>
        <translation>Formato &amp;numerico</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;USA</source>
        <translation>&amp;USA</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;ITA</source>
        <translation>&amp;ITA</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>&amp;Zero suppression</source>
        <translation>Soppressione degli &amp;zeri</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+8"/>
        <location line="+5"/>
        <source>ON</source>
        <translation>ON</translation>
    </message>
    <message>
        <location line="-11"/>
        <location line="+5"/>
        <location line="+8"/>
        <source>OFF</source>
        <translation>OFF</translation>
    </message>
    <message>
        <location line="-9"/>
        <source>LCD Backlight</source>
        <translation>Retroilluminazione LCD</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Blinking cursor</source>
        <translation>Cursore lampeggiante</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Save current &amp;options to encoder EEPROM</source>
        <translation>Salva le &amp;opzioni correnti nella EEPROM dell&apos;encoder</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Init EEPROM</source>
        <translation>Inizializza la &amp;EEPROM</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Help</source>
        <translation>&amp;Aiuto</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Manual</source>
        <translation>&amp;Manuale</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Save link &amp;trace...</source>
        <translation>Salva la &amp;traccia del collegamento...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;About</source>
        <translation>&amp;Informazioni</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>Failed to call default browser</source>
        <translation>Impossibile avviare il browser predefinito</translation>
    </message>
    <message>
        <location line="+69"/>
        <source>Radio</source>
        <translation>Radio</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Rig-control server</source>
        <translation>Server di controllo radio</translation>
    </message>
    <message>
        <location line="+60"/>
        <source>VFO, encoder not connected</source>
        <translation>VFO, encoder non collegato</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Memory, encoder not connected</source>
        <translation>Memoria, encoder non collegato</translation>
    </message>
    <message>
        <location line="-5"/>
        <source>Frequency line. Left and Right choose the digit (now the %1), Up and Down tune it, Page Up and Page Down move by the step, a typed digit opens Go to Frequency, Space selects the VFO.</source>
        <translation>Riga della frequenza. Sinistra e Destra scelgono la cifra (ora la %1), Su e Giù la sintonizzano, Pagina su e Pagina giù spostano del passo, una cifra digitata apre Vai alla frequenza, Spazio seleziona il VFO.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Memory line. Left and Right choose the digit (now the %1), Up and Down change the channel, Space selects memory mode.</source>
        <translation>Riga della memoria. Sinistra e Destra scelgono la cifra (ora la %1), Su e Giù cambiano il canale, Spazio seleziona il modo memoria.</translation>
    </message>
</context>
<context>
    <name>ManualWindow</name>
    <message>
        <location filename="../ui/manualwindow.cpp" line="+19"/>
        <source>:/manual.txt</source>
        <extracomment>The manual&apos;s file among the program&apos;s resources: the one written in this language, made from ui/manual_&lt;language&gt;.txt.in (&quot;:/manual_it.txt&quot; for Italian).</extracomment>
        <translation>:/manual_it.txt</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Short usage summary</source>
        <translation>Breve riassunto d&apos;uso</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>OperatorActions</name>
    <message>
        <location filename="../session/operatoractions.cpp" line="+148"/>
        <source>Options not saved to EEPROM: the encoder did not answer</source>
        <translation>Opzioni non salvate nella EEPROM: l&apos;encoder non ha risposto</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Options saved to EEPROM</source>
        <translation>Opzioni salvate nella EEPROM</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>ARE YOU SURE?</source>
        <translation>SEI SICURO?</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>THIS WILL ERASE EEPROM CONTENT!!!</source>
        <translation>IL CONTENUTO DELLA EEPROM VERRÀ CANCELLATO!!!</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>EEPROM not initialized: the encoder did not answer</source>
        <translation>EEPROM non inizializzata: l&apos;encoder non ha risposto</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>EEPROM initialized</source>
        <translation>EEPROM inizializzata</translation>
    </message>
</context>
<context>
    <name>ProgramSettings</name>
    <message>
        <location filename="../store/programsettings.cpp" line="+26"/>
        <source>%1 could not be saved in %2</source>
        <translation>Impossibile salvare %1 in %2</translation>
    </message>
    <message>
        <location line="+45"/>
        <source>The radio</source>
        <translation>la radio</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>The allow-list</source>
        <translation>la lista dei permessi</translation>
    </message>
</context>
<context>
    <name>QtSeams</name>
    <message>
        <location filename="../ui/qtseams.cpp" line="+65"/>
        <source>&amp;Write</source>
        <translation>&amp;Scrivi</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>Error</source>
        <translation>Errore</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Press OK to go on, or Abort to end the program.</source>
        <translation>Premere OK per continuare o Interrompi per chiudere il programma.</translation>
    </message>
</context>
<context>
    <name>RadioControl</name>
    <message>
        <location filename="../session/radiocontrol.cpp" line="+93"/>
        <source>model %1</source>
        <translation>modello %1</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>%1 MHz (encoder %2 MHz)</source>
        <translation>%1 MHz (encoder %2 MHz)</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 is outside the encoder&apos;s range, the knob does not tune it</source>
        <translation>%1 è fuori dalla gamma dell&apos;encoder, la manopola non lo sintonizza</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 MHz is outside the encoder&apos;s range, the knob does not tune it</source>
        <translation>%1 MHz è fuori dalla gamma dell&apos;encoder, la manopola non la sintonizza</translation>
    </message>
</context>
<context>
    <name>RadioDialog</name>
    <message>
        <location filename="../ui/radiodialog.cpp" line="+31"/>
        <source>Radio</source>
        <translation>Radio</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Type a number, a maker or a model</source>
        <translation>Scrivi un numero, un costruttore o un modello</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Model</source>
        <translation>Modello</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Maker</source>
        <translation>Costruttore</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Name</source>
        <translation>Nome</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Radio models</source>
        <translation>Modelli di radio</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>The model&apos;s own</source>
        <translation>Quella del modello</translation>
    </message>
    <message>
        <location line="+7"/>
        <source> ms</source>
        <translation> ms</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>0, or for instance +116,000,000</source>
        <translation>0, oppure per esempio +116,000,000</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Offset in hertz: radio frequency = encoder frequency + offset</source>
        <translation>Scostamento in hertz: frequenza della radio = frequenza dell&apos;encoder + scostamento</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Follow the &amp;knob closely</source>
        <translation>Segui da vicino la &amp;manopola</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>While the radio follows the encoder, the encoder is asked every 50 ms for 2 s after its knob turns</source>
        <translation>Mentre la radio segue l&apos;encoder, l&apos;encoder viene interrogato ogni 50 ms per 2 s dopo che la sua manopola gira</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>&amp;Search:</source>
        <translation>&amp;Cerca:</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Port:</source>
        <translation>&amp;Porta:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>S&amp;peed (baud):</source>
        <translation>&amp;Velocità (baud):</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Ask for its &amp;frequency every:</source>
        <translation>Chiedi la &amp;frequenza ogni:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Radio frequency = encoder frequency + offset</source>
        <translation>Frequenza della radio = frequenza dell&apos;encoder + scostamento</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>O&amp;ffset (Hz):</source>
        <translation>Sc&amp;ostamento (Hz):</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Open &amp;link</source>
        <translation>&amp;Apri collegamento</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Close link</source>
        <translation>C&amp;hiudi collegamento</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <location line="+49"/>
        <source>None</source>
        <translation>Nessuna</translation>
    </message>
    <message>
        <location line="+45"/>
        <source>The offset is a whole number of hertz, positive or negative, that keeps the radio above 0 Hz: %1 is not one.</source>
        <translation>Lo scostamento è un numero intero di hertz, positivo o negativo, che mantiene la radio sopra 0 Hz: %1 non lo è.</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>The link to the radio is closed.</source>
        <translation>Il collegamento con la radio è chiuso.</translation>
    </message>
    <message>
        <location line="+32"/>
        <source>host:port, for instance 127.0.0.1:4532</source>
        <translation>host:porta, per esempio 127.0.0.1:4532</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>/dev/ttyUSB0</source>
        <translation>/dev/ttyUSB0</translation>
    </message>
</context>
<context>
    <name>RadioLink</name>
    <message>
        <location filename="../radio/radiolink.cpp" line="+161"/>
        <source>cannot be opened (%1)</source>
        <translation>non si apre (%1)</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>not answering (%1)</source>
        <translation>non risponde (%1)</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>its default port</source>
        <translation>la sua porta predefinita</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Radio: %1 on %2</source>
        <translation>Radio: %1 su %2</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>%1: waiting for the previous connection to close</source>
        <translation>%1: in attesa che la connessione precedente si chiuda</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1: opening</source>
        <translation>%1: apertura</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1: not answering</source>
        <translation>%1: non risponde</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>connected</source>
        <translation>collegata</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1: %2, reconnecting in %3 s</source>
        <translation>%1: %2, nuovo collegamento tra %3 s</translation>
    </message>
</context>
<context>
    <name>RigCommands</name>
    <message>
        <location filename="../rigctl/rigcommands.cpp" line="+56"/>
        <source>Remote command not recognized: %s</source>
        <translation>Comando remoto non riconosciuto: %s</translation>
    </message>
</context>
<context>
    <name>RigServer</name>
    <message>
        <location filename="../rigctl/rigserver.cpp" line="+111"/>
        <source>no IPv4 address</source>
        <translation>nessun indirizzo IPv4</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Resolve host name %1: %2</source>
        <translation>Risoluzione del nome host %1: %2</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Create socket for %1</source>
        <translation>Creazione del socket per %1</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Set address reuse on %1</source>
        <translation>Riuso dell&apos;indirizzo su %1</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Bind to %1</source>
        <translation>Associazione all&apos;indirizzo %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Listen on %1</source>
        <translation>Ascolto su %1</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Accept on %1: %2</source>
        <translation>Accettazione su %1: %2</translation>
    </message>
    <message>
        <location line="+41"/>
        <source>Accept on %1:%2: %3</source>
        <translation>Accettazione su %1:%2: %3</translation>
    </message>
    <message>
        <location line="+209"/>
        <source>Connection with %1: %2</source>
        <translation>Connessione con %1: %2</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Send to %1: %2 bytes of replies wait unsent, reply dropped</source>
        <translation>Invio a %1: %2 byte di risposte in attesa di invio, risposta scartata</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Send to %1: %2</source>
        <translation>Invio a %1: %2</translation>
    </message>
    <message>
        <location line="+83"/>
        <source>Rig control open to the network on %1:%2</source>
        <translation>Controllo radio aperto alla rete su %1:%2</translation>
    </message>
</context>
<context>
    <name>RigService</name>
    <message>
        <location filename="../session/rigservice.cpp" line="+51"/>
        <source>Invalid syntax, use address:port</source>
        <translation>Sintassi non valida, usare indirizzo:porta</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>NET Error: %1</source>
        <translation>Errore di rete: %1</translation>
    </message>
    <message>
        <location line="+152"/>
        <source>%1; NET Error: %2</source>
        <translation>%1; Errore di rete: %2</translation>
    </message>
</context>
<context>
    <name>RigWorker</name>
    <message>
        <location filename="../radio/rigworker.cpp" line="+26"/>
        <location line="+9"/>
        <source>the radio is not open</source>
        <translation>la radio non è aperta</translation>
    </message>
</context>
<context>
    <name>SerialPortDialog</name>
    <message>
        <location filename="../ui/serialportdialog.cpp" line="+33"/>
        <source>Serial port</source>
        <translation>Porta seriale</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Abort</source>
        <translation>&amp;Interrompi</translation>
    </message>
</context>
<context>
    <name>ServerAddress</name>
    <message>
        <location filename="../core/serveraddress.cpp" line="+17"/>
        <source>&apos;%1&apos; is not address:port (%2)</source>
        <translation>&apos;%1&apos; non è indirizzo:porta (%2)</translation>
    </message>
    <message>
        <location line="+41"/>
        <source>an IPv6 address; the server listens on IPv4 only</source>
        <translation>un indirizzo IPv6; il server ascolta solo su IPv4</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>no colon before the port</source>
        <translation>nessun due punti prima della porta</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>a second colon; give one address and one port</source>
        <translation>un secondo due punti; indicare un indirizzo e una porta</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>the address before the colon is empty</source>
        <translation>l&apos;indirizzo prima dei due punti è vuoto</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>&apos;%1&apos; is a host name; give a dotted IPv4 address or localhost</source>
        <translation>&apos;%1&apos; è un nome host; indicare un indirizzo IPv4 in forma puntata o localhost</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&apos;%1&apos; is not an IPv4 address</source>
        <translation>&apos;%1&apos; non è un indirizzo IPv4</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>&apos;%1&apos; is not four numbers 0 to 255 with dots</source>
        <translation>&apos;%1&apos; non è formato da quattro numeri da 0 a 255 separati da punti</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>the port after the colon is empty</source>
        <translation>la porta dopo i due punti è vuota</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>the port &apos;%1&apos; is not a number</source>
        <translation>la porta &apos;%1&apos; non è un numero</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>the port is past 65535</source>
        <translation>la porta supera 65535</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>port 0 would be one the system chooses; give a port from 1 to 65535</source>
        <translation>la porta 0 sarebbe una scelta dal sistema; indicare una porta da 1 a 65535</translation>
    </message>
</context>
<context>
    <name>ServerAddressDialog</name>
    <message>
        <location filename="../ui/serveraddressdialog.cpp" line="+14"/>
        <source>Enter address:port</source>
        <translation>Inserire indirizzo:porta</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>&amp;Allowed hosts (IPv4, CIDR):</source>
        <translation>&amp;Host permessi (IPv4, CIDR):</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>none: nobody may connect</source>
        <translation>nessuno: nessuno può collegarsi</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
</context>
<context>
    <name>ServerGuard</name>
    <message>
        <location filename="../session/serverguard.cpp" line="+65"/>
        <source>Rig control refused connections from hosts not on the allow-list: %1 since the last notice, the last from %2</source>
        <translation>Il controllo radio ha rifiutato collegamenti da host fuori dalla lista dei permessi: %1 dall&apos;ultimo avviso, l&apos;ultimo da %2</translation>
    </message>
</context>
<context>
    <name>SpokenText</name>
    <message>
        <location filename="../core/spokentext.cpp" line="+22"/>
        <source>%1.%2 %3 megahertz</source>
        <translation>%1,%2 %3 megahertz</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>VFO %1, active</source>
        <translation>VFO %1, attivo</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>VFO %1, inactive</source>
        <translation>VFO %1, non attivo</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Memory %1: empty, active</source>
        <translation>Memoria %1: vuota, attiva</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Memory %1: empty, inactive</source>
        <translation>Memoria %1: vuota, non attiva</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Memory %1: %2, active</source>
        <translation>Memoria %1: %2, attiva</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Memory %1: %2, inactive</source>
        <translation>Memoria %1: %2, non attiva</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>1 rig-control client connected</source>
        <translation>1 client di controllo radio collegato</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 rig-control clients connected</source>
        <translation>%1 client di controllo radio collegati</translation>
    </message>
    <message>
        <location filename="../core/digitzones.h" line="+32"/>
        <source>10 megahertz digit</source>
        <translation>cifra dei 10 megahertz</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>1 megahertz digit</source>
        <translation>cifra di 1 megahertz</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>100 kilohertz digit</source>
        <translation>cifra dei 100 kilohertz</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>10 kilohertz digit</source>
        <translation>cifra dei 10 kilohertz</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>1 kilohertz digit</source>
        <translation>cifra di 1 kilohertz</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>100 hertz digit</source>
        <translation>cifra dei 100 hertz</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>hundreds of channels digit</source>
        <translation>cifra delle centinaia di canali</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>tens of channels digit</source>
        <translation>cifra delle decine di canali</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>units of channels digit</source>
        <translation>cifra delle unità di canali</translation>
    </message>
</context>
<context>
    <name>StatusReply</name>
    <message>
        <location filename="../link/encoderprotocol.cpp" line="+131"/>
        <source>&quot;%1&quot; is an invalid integer</source>
        <translation>&quot;%1&quot; non è un numero intero valido</translation>
    </message>
</context>
<context>
    <name>StepDialog</name>
    <message>
        <location filename="../ui/stepdialog.cpp" line="+14"/>
        <source>Enter step value in hertz</source>
        <translation>Inserire il passo in hertz</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
</context>
<context>
    <name>TransferProgress</name>
    <message>
        <location filename="../ui/transferprogress.cpp" line="+20"/>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
</context>
</TS>
