<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ChangePwdDialog</name>
    <message>
        <source>Original Password</source>
        <translation>Bisheriges Passwort</translation>
    </message>
    <message>
        <source>New Password</source>
        <translation>Neues Passwort</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>There is already a program running!</source>
        <translation>Das Programm läuft bereits!</translation>
    </message>
    <message>
        <source>New Password</source>
        <translation>Neues Passwort</translation>
    </message>
    <message>
        <source>Original Password</source>
        <translation>Bisheriges Passwort</translation>
    </message>
    <message>
        <source> front and rear ends can&apos;t not be space character</source>
        <translation> darf nicht mit einem Leerzeichen beginnen oder enden</translation>
    </message>
    <message>
        <source> can&apos;t not be angle of characters and Chinese characters</source>
        <translation> darf nur ASCII-Zeichen enthalten (keine Umlaute, chinesischen oder Vollbreitenzeichen)</translation>
    </message>
    <message>
        <source> can&apos;t less than eight</source>
        <translation> darf nicht kürzer als acht Zeichen sein</translation>
    </message>
    <message>
        <source> can&apos;t not be space ~$%&quot;&lt;&gt;`\;&apos;,/ character</source>
        <translation> darf keine Leerzeichen und keines der Zeichen ~$%&quot;&lt;&gt;`\;&apos;,/ enthalten</translation>
    </message>
    <message>
        <source> is not valid ip address</source>
        <translation> ist ungültig</translation>
    </message>
    <message>
        <source> can only contain Chinese, English, digital and the following special character: !@#^&amp;()+_-={}[].</source>
        <translation> darf nur Buchstaben (A–Z, a–z), chinesische Schriftzeichen, Ziffern, Leerzeichen und die folgenden Sonderzeichen enthalten: !@#^&amp;()+_-={}[].</translation>
    </message>
    <message>
        <source> maximum length cannot exceed 32 bits</source>
        <translation> darf höchstens 32 Byte lang sein</translation>
    </message>
    <message>
        <source> can not be null or empty</source>
        <translation> darf nicht leer sein</translation>
    </message>
    <message>
        <source>Manage password can not be null or empty</source>
        <translation>Das Admin-Passwort darf nicht leer sein</translation>
    </message>
    <message>
        <source>The subnet mask is not valid</source>
        <translation>Die Subnetzmaske ist ungültig</translation>
    </message>
    <message>
        <source>Hide password</source>
        <translation>Passwort verbergen</translation>
    </message>
    <message>
        <source>Show password</source>
        <translation>Passwort anzeigen</translation>
    </message>
    <message>
        <source>version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Tavrinel of fast version</source>
        <translation>Tavrinel Express</translation>
    </message>
    <message>
        <source>Scan Devices</source>
        <translation>Geräte suchen</translation>
    </message>
    <message>
        <source>Reboot Device</source>
        <translation>Gerät neu starten</translation>
    </message>
    <message>
        <source>Restore Factory</source>
        <translation>Werkseinstellungen laden</translation>
    </message>
    <message>
        <source>Update Firmware</source>
        <translation>Firmware aktualisieren</translation>
    </message>
    <message>
        <source>Check All</source>
        <translation>Alle auswählen</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Unverändert</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>Manage Password</source>
        <translation>Admin-Passwort</translation>
    </message>
    <message>
        <source>2G SSID wireless password</source>
        <translation>WLAN-Schlüssel (2,4 GHz)</translation>
    </message>
    <message>
        <source>5G SSID wireless password</source>
        <translation>WLAN-Schlüssel (5 GHz)</translation>
    </message>
    <message>
        <source>Ip address</source>
        <translation>IP-Adresse</translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation>Gateway</translation>
    </message>
    <message>
        <source>AP Name</source>
        <translation>AP-Name</translation>
    </message>
    <message>
        <source>Wireless Settings</source>
        <translation>WLAN-Einstellungen</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Kanal</translation>
    </message>
    <message>
        <source>Tx Power</source>
        <translation>Sendeleistung</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP-Adresse</translation>
    </message>
    <message>
        <source>MAC Address</source>
        <translation>MAC-Adresse</translation>
    </message>
    <message>
        <source>Password Certification</source>
        <translation>Admin-Passwort</translation>
    </message>
    <message>
        <source>Reboot Schedule(day)</source>
        <translation>Neustartintervall (Tage)</translation>
    </message>
    <message>
        <source>Subnet Mask</source>
        <translation>Subnetzmaske</translation>
    </message>
    <message>
        <source>Wireless Password</source>
        <translation>WLAN-Schlüssel</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>Ändern</translation>
    </message>
    <message>
        <source>Open web page</source>
        <translation>Weboberfläche öffnen</translation>
    </message>
    <message>
        <source>Copy MAC</source>
        <translation>MAC-Adresse kopieren</translation>
    </message>
    <message>
        <source>Copy IP</source>
        <translation>IP-Adresse kopieren</translation>
    </message>
    <message>
        <source>Being restarted</source>
        <translation>Wird neu gestartet</translation>
    </message>
    <message>
        <source>Being restored</source>
        <translation>Wird zurückgesetzt</translation>
    </message>
    <message>
        <source>Being upgraded</source>
        <translation>Wird aktualisiert</translation>
    </message>
    <message>
        <source>Operation timeout!</source>
        <translation>Zeitüberschreitung!</translation>
    </message>
    <message>
        <source>Password error!</source>
        <translation>Falsches Passwort!</translation>
    </message>
    <message>
        <source>Client</source>
        <translation>Clients</translation>
    </message>
    <message>
        <source>Device Info</source>
        <translation>Geräteinfo</translation>
    </message>
    <message>
        <source>Rebooting</source>
        <translation>Neustart</translation>
    </message>
    <message>
        <source>Restoring</source>
        <translation>Werkseinstellungen werden geladen</translation>
    </message>
    <message>
        <source>Upgrading</source>
        <translation>Firmware-Update</translation>
    </message>
    <message>
        <source>Applying settings</source>
        <translation>Einstellungen werden übernommen</translation>
    </message>
    <message>
        <source>Changing passwords</source>
        <translation>Passwortänderung</translation>
    </message>
    <message>
        <source>%1: %2 of %3 done</source>
        <translation>%1: %2 von %3 erledigt</translation>
    </message>
    <message>
        <source>%1: %2 of %3 done, %4 failed</source>
        <translation>%1: %2 von %3 erledigt, %4 fehlgeschlagen</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Minimieren</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>Maximieren</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Send message failed! Please check the network adapter.</source>
        <translation>Senden fehlgeschlagen! Bitte den Netzwerkadapter prüfen.</translation>
    </message>
    <message>
        <source>There are two or more network cards, please turn off and keep one.</source>
        <translation>Mehrere Netzwerkadapter aktiv. Bitte alle bis auf einen deaktivieren.</translation>
    </message>
    <message>
        <source>The firmware download server is not running, so the devices cannot fetch the firmware.
Please check that port 9001 is free and try again.</source>
        <translation>Der Download-Server für die Firmware läuft nicht, daher können die Geräte die Firmware nicht abrufen.
Bitte prüfen, ob Port 9001 frei ist, und erneut versuchen.</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>Erfolgreich</translation>
    </message>
    <message>
        <source>Failed (result %1)</source>
        <translation>Fehlgeschlagen (Ergebnis %1)</translation>
    </message>
    <message>
        <source>Reboot</source>
        <translation>Neustart</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Werkseinstellungen</translation>
    </message>
    <message>
        <source>Upgrade</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Quick settings</source>
        <translation>Schnelleinstellungen</translation>
    </message>
    <message>
        <source>Password change</source>
        <translation>Passwortänderung</translation>
    </message>
    <message>
        <source>svn %1</source>
        <translation>svn %1</translation>
    </message>
    <message>
        <source>svn %1 (stable)</source>
        <translation>svn %1 (stabile Firmware)</translation>
    </message>
    <message>
        <source>svn %1 (transition %2)</source>
        <translation>svn %1 (Übergangs-Firmware %2)</translation>
    </message>
    <message>
        <source>Upgrade plan: %1</source>
        <translation>Update-Plan: %1</translation>
    </message>
    <message>
        <source>Upgraded to svn %1</source>
        <translation>Auf svn %1 aktualisiert</translation>
    </message>
    <message>
        <source>Still on svn %1</source>
        <translation>Weiterhin svn %1</translation>
    </message>
    <message>
        <source>Not seen since the upgrade</source>
        <translation>Seit dem Update nicht mehr gefunden</translation>
    </message>
    <message>
        <source>Report</source>
        <translation>Bericht</translation>
    </message>
    <message>
        <source>Export CSV…</source>
        <translation>Als CSV exportieren…</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <source>The report could not be written to %1.</source>
        <translation>Der Bericht konnte nicht nach %1 geschrieben werden.</translation>
    </message>
    <message>
        <source>Apply Success!</source>
        <translation>Einstellungen übernommen!</translation>
    </message>
    <message>
        <source>Please do the batch operation first!</source>
        <translation>Bitte zuerst Geräte für die Sammelaktion ankreuzen!</translation>
    </message>
    <message>
        <source>Don&apos;t have chosen device to set!</source>
        <translation>Kein Gerät ausgewählt!</translation>
    </message>
    <message>
        <source>No actionable AP selected!</source>
        <translation>Keiner der ausgewählten APs kann diesen Vorgang ausführen!</translation>
    </message>
    <message>
        <source>The firmware is latest version!</source>
        <translation>Die Firmware ist bereits aktuell!</translation>
    </message>
    <message>
        <source>No firmware files available for upgrade!
Please check correct firmware to upgrade.</source>
        <translation>Keine Firmware-Datei für das Update vorhanden!
Bitte prüfen, ob die passende Firmware bereitliegt.</translation>
    </message>
    <message>
        <source>Are you sure to reboot the device?</source>
        <translation>Gerät wirklich neu starten?</translation>
    </message>
    <message>
        <source>Are you sure this device to restore the factory?</source>
        <translation>Gerät wirklich auf Werkseinstellungen zurücksetzen?</translation>
    </message>
    <message>
        <source>The AP that is selected don&apos;t support this operation!</source>
        <translation>Der ausgewählte AP unterstützt diesen Vorgang nicht!</translation>
    </message>
    <message>
        <source>Are you sure to reboot the devices?</source>
        <translation>Ausgewählte Geräte wirklich neu starten?</translation>
    </message>
    <message>
        <source>Are you sure this device to update firmware?</source>
        <translation>Firmware des Geräts wirklich aktualisieren?</translation>
    </message>
    <message>
        <source>There is no selection of AP that needs to be upgraded!</source>
        <translation>Keiner der ausgewählten APs benötigt ein Update!</translation>
    </message>
    <message>
        <source>Are you sure the devices to update firmware?</source>
        <translation>Firmware der ausgewählten Geräte wirklich aktualisieren?</translation>
    </message>
    <message>
        <source>chosen by the system</source>
        <translation>vom System gewählt</translation>
    </message>
    <message>
        <source>Last scan %1, adapter %2: JSON %3 sent, %4 received; version-1 %5 sent, %6 received; %7 malformed dropped</source>
        <translation>Letzter Scan %1, Adapter %2: JSON %3 gesendet, %4 empfangen; Version 1 %5 gesendet, %6 empfangen; %7 fehlerhafte verworfen</translation>
    </message>
    <message>
        <source>%1 did not answer; last answer %2</source>
        <translation>%1 hat nicht geantwortet; letzte Antwort %2</translation>
    </message>
    <message>
        <source>never</source>
        <translation>nie</translation>
    </message>
    <message>
        <source>Another program answers on port 9001, and it is not your firmware download server, so no device was told to download from it.
Please end that program and try again.</source>
        <translation>Auf Port 9001 antwortet ein anderes Programm, nicht Ihr Firmware-Downloadserver; daher wurde kein Gerät angewiesen, von dort herunterzuladen.
Bitte dieses Programm beenden und erneut versuchen.</translation>
    </message>
    <message>
        <source>The firmware download server does not have the file %1, so no device was told to download it.
Please check the firmware folder.</source>
        <translation>Der Firmware-Downloadserver hat die Datei %1 nicht; daher wurde kein Gerät angewiesen, sie herunterzuladen.
Bitte den Firmware-Ordner prüfen.</translation>
    </message>
    <message>
        <source>Devices are still downloading firmware (%1 downloads in progress). Closing stops the download server: those devices will not be upgraded.
Close anyway?</source>
        <translation>Geräte laden noch Firmware herunter (%1 Downloads laufen). Beim Schließen wird der Downloadserver beendet: Diese Geräte werden nicht aktualisiert.
Trotzdem schließen?</translation>
    </message>
    <message>
        <source>Open %1 in the web browser</source>
        <translation>%1 im Webbrowser öffnen</translation>
    </message>
    <message>
        <source>Update the firmware of this device</source>
        <translation>Firmware dieses Geräts aktualisieren</translation>
    </message>
    <message>
        <source>Select %1</source>
        <translation>%1 auswählen</translation>
    </message>
    <message>
        <source>Applied to %1 of %2 devices</source>
        <translation>Auf %1 von %2 Geräten übernommen</translation>
    </message>
    <message>
        <source>%1; %2</source>
        <translation>%1; %2</translation>
    </message>
    <message>
        <source>Not on the latest firmware</source>
        <translation>Nicht auf der neuesten Firmware</translation>
    </message>
    <message>
        <source>Older protocol: upgrade only</source>
        <translation>Älteres Protokoll: nur Firmware-Update</translation>
    </message>
    <message>
        <source>Announces itself only</source>
        <translation>Meldet sich nur an</translation>
    </message>
    <message>
        <source>No firmware file for its model</source>
        <translation>Keine Firmware-Datei für dieses Modell</translation>
    </message>
    <message>
        <source>Its firmware is not known yet</source>
        <translation>Seine Firmware ist noch nicht bekannt</translation>
    </message>
    <message>
        <source>Address conflict: another device uses the same address</source>
        <translation>Adresskonflikt: Ein anderes Gerät verwendet dieselbe Adresse</translation>
    </message>
    <message>
        <source>The request could not be sent</source>
        <translation>Die Anfrage konnte nicht gesendet werden</translation>
    </message>
    <message>
        <source>Sent now: %1</source>
        <translation>Jetzt gesendet: %1</translation>
    </message>
    <message>
        <source>Devices that get it: %1</source>
        <translation>Geräte, die es erhalten: %1</translation>
    </message>
    <message>
        <source>Left out: %1</source>
        <translation>Ausgelassen: %1</translation>
    </message>
    <message>
        <source>No wireless password (open network)</source>
        <translation>Kein WLAN-Schlüssel (offenes Netz)</translation>
    </message>
    <message>
        <source>No setting to change: enter the settings the devices should take.</source>
        <translation>Keine Einstellung zu ändern: Geben Sie die Einstellungen ein, die die Geräte übernehmen sollen.</translation>
    </message>
    <message>
        <source>Apply these settings to the selected devices?
Devices to be set: %1</source>
        <translation>Diese Einstellungen auf die ausgewählten Geräte übernehmen?
Zu ändernde Geräte: %1</translation>
    </message>
    <message>
        <source>Scanning… %1 s left</source>
        <translation>Suche läuft … noch %1 s</translation>
    </message>
    <message>
        <source>Devices found: %1</source>
        <translation>Gefundene Geräte: %1</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>… and %1 more</source>
        <translation>… und %1 weitere</translation>
    </message>
    <message>
        <source>Continue to the stable firmware?</source>
        <translation>Bis zur stabilen Firmware fortfahren?</translation>
    </message>
    <message>
        <source>Each later step is sent once the device is back and verified on the step before. Cancel sends the first step only.</source>
        <translation>Jeder weitere Schritt wird erst gesendet, wenn das Gerät zurück ist und auf dem vorigen Schritt bestätigt wurde. „Abbrechen“ sendet nur den ersten Schritt.</translation>
    </message>
    <message>
        <source>Open the report to see each device?</source>
        <translation>Bericht öffnen, um jedes Gerät zu sehen?</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>2.4G</source>
        <translation>2,4 GHz</translation>
    </message>
    <message>
        <source>5G</source>
        <translation>5 GHz</translation>
    </message>
    <message>
        <source>SSID</source>
        <translation>SSID</translation>
    </message>
    <message>
        <source>none (open network)</source>
        <translation>keiner (offenes Netz)</translation>
    </message>
    <message>
        <source>changed</source>
        <translation>geändert</translation>
    </message>
    <message>
        <source>the adapter the system chose</source>
        <translation>der vom System gewählte Adapter</translation>
    </message>
    <message>
        <source>%1, last answered %2</source>
        <translation>%1, zuletzt geantwortet am %2</translation>
    </message>
    <message>
        <source>No network adapter is ready for a scan (running, able to multicast, not a loopback). Connect the cable or switch on the adapter that leads to the access points, then scan again.</source>
        <translation>Kein Netzwerkadapter ist für die Suche bereit (verbunden, multicastfähig, kein Loopback). Stecken Sie das Kabel ein oder schalten Sie den Adapter zum Netz der Access Points ein und suchen Sie dann erneut.</translation>
    </message>
    <message>
        <source>Network adapter %1 has no IPv4 address. Give it an address on the access points&apos; network (or switch on DHCP), then scan again.</source>
        <translation>Der Netzwerkadapter %1 hat keine IPv4-Adresse. Geben Sie ihm eine Adresse im Netz der Access Points (oder schalten Sie DHCP ein) und suchen Sie dann erneut.</translation>
    </message>
    <message>
        <source>Another program has UDP port %1 open, so the access points&apos; replies may go to it instead. Close that program, then scan again.</source>
        <translation>Ein anderes Programm hat den UDP-Port %1 geöffnet, daher gehen Antworten der Access Points womöglich an dieses Programm. Schließen Sie es und suchen Sie dann erneut.</translation>
    </message>
    <message>
        <source>Another program (%1, process %2) has UDP port %3 open, so the access points&apos; replies may go to it instead. Close that program, then scan again.</source>
        <translation>Ein anderes Programm (%1, Prozess %2) hat den UDP-Port %3 geöffnet, daher gehen Antworten der Access Points womöglich an dieses Programm. Schließen Sie es und suchen Sie dann erneut.</translation>
    </message>
    <message>
        <source>no reason given</source>
        <translation>ohne Angabe eines Grundes</translation>
    </message>
    <message>
        <source>%1 of %2 datagrams could not be sent on %3 (the system said: %4). Check that no firewall blocks outgoing UDP from this program, then scan again.</source>
        <translation>%1 von %2 Datagrammen konnten über %3 nicht gesendet werden (das System meldet: %4). Prüfen Sie, dass keine Firewall ausgehendes UDP dieses Programms sperrt, und suchen Sie dann erneut.</translation>
    </message>
    <message>
        <source>%1 datagrams left %2 and nothing came back on it. Either no access point is on that network, or a firewall or switch drops the replies: allow incoming UDP on ports %3 and multicast to %4 and %5 for this program.</source>
        <translation>%1 Datagramme wurden über %2 gesendet, aber dort kam keine Antwort zurück. Entweder ist in diesem Netz kein Access Point, oder eine Firewall oder ein Switch verwirft die Antworten: Erlauben Sie diesem Programm eingehendes UDP auf den Ports %3 und Multicast an %4 und %5.</translation>
    </message>
    <message>
        <source>Only foreign or malformed datagrams came back (%1 received, %2 of them dropped). Check that the devices on this network are access points this program supports.</source>
        <translation>Es kamen nur fremde oder fehlerhafte Datagramme zurück (%1 empfangen, davon %2 verworfen). Prüfen Sie, ob die Geräte in diesem Netz von diesem Programm unterstützte Access Points sind.</translation>
    </message>
    <message>
        <source>%1 and %2 more</source>
        <translation>%1 und %2 weitere</translation>
    </message>
    <message>
        <source>Devices listed earlier that did not answer (%1): %2. Check that they are switched on and connected to this network.</source>
        <translation>Zuvor gefundene Geräte, die nicht geantwortet haben (%1): %2. Prüfen Sie, ob sie eingeschaltet und mit diesem Netz verbunden sind.</translation>
    </message>
</context>
<context>
    <name>baseDialog</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>base_setting</name>
    <message>
        <source>Base Settings</source>
        <translation>Grundeinstellungen</translation>
    </message>
    <message>
        <source>Password Certification</source>
        <translation>Admin-Passwort</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>Ändern</translation>
    </message>
    <message>
        <source>AP Name</source>
        <translation>AP-Name</translation>
    </message>
    <message>
        <source>MAC Address</source>
        <translation>MAC-Adresse</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP-Adresse</translation>
    </message>
    <message>
        <source>Subnet Mask</source>
        <translation>Subnetzmaske</translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation>Gateway</translation>
    </message>
    <message>
        <source>Wireless Settings</source>
        <translation>WLAN-Einstellungen</translation>
    </message>
    <message>
        <source>2.4G</source>
        <translation>2,4 GHz</translation>
    </message>
    <message>
        <source>5G</source>
        <translation>5 GHz</translation>
    </message>
    <message>
        <source>SSID</source>
        <translation>SSID</translation>
    </message>
    <message>
        <source>Wireless Password</source>
        <translation>WLAN-Schlüssel</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Kanal</translation>
    </message>
    <message>
        <source>Tx Power</source>
        <translation>Sendeleistung</translation>
    </message>
    <message>
        <source>Reboot Schedule(day)</source>
        <translation>Neustartintervall (Tage)</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>No wireless password (open network)</source>
        <translation>Kein WLAN-Schlüssel (offenes Netz)</translation>
    </message>
</context>
<context>
    <name>mainWindow</name>
    <message>
        <source>Tavrinel of fast version</source>
        <translation>Tavrinel Express</translation>
    </message>
    <message>
        <source>Check All</source>
        <translation>Alle auswählen</translation>
    </message>
    <message>
        <source>Scan Devices</source>
        <translation>Geräte suchen</translation>
    </message>
    <message>
        <source>Reboot Device</source>
        <translation>Gerät neu starten</translation>
    </message>
    <message>
        <source>Restore Factory</source>
        <translation>Werkseinstellungen laden</translation>
    </message>
    <message>
        <source>Update Firmware</source>
        <translation>Firmware aktualisieren</translation>
    </message>
</context>
<context>
    <name>operationReport</name>
    <message>
        <source>Report</source>
        <translation>Bericht</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC-Adresse</translation>
    </message>
    <message>
        <source>AP Name</source>
        <translation>AP-Name</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP-Adresse</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Aktion</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>Export CSV…</source>
        <translation>Als CSV exportieren…</translation>
    </message>
    <message>
        <source>Retry failed</source>
        <translation>Fehlgeschlagene wiederholen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
</TS>
