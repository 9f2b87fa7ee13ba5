-- Search new DALI devices: every device on the bus gets a short address of
-- its own. Devices without one get the lowest free address; of several
-- devices on one address all but one move to free addresses.

masterNr = 0

-- Six default settings for every device.
function SetDefaultBallastValues()
  SendDali("SetDTR", 1, "b", 0, masterNr, 1)
  SendDali("StDTRFadeTime", 0, "b", 0, masterNr, 2)
  SendDali("SetDTR", 6, "b", 0, masterNr, 1)
  SendDali("StDTRFadeRate", 0, "b", 0, masterNr, 2)
  SendDali("SetDTR", 0, "b", 0, masterNr, 1)
  SendDali("SetOperatingMode", 0, "b", 0, masterNr, 2)
  SendDali("SetDTR", 1, "b", 0, masterNr, 1)
  SendDali("StDTRMin", 0, "b", 0, masterNr, 2)
  SendDali("SetDTR", 254, "b", 0, masterNr, 1)
  SendDali("StDTRPowerOn", 0, "b", 0, masterNr, 2)
  SendDali("StDTRMax", 0, "b", 0, masterNr, 2)
end

function IstDaliGeraetVorhanden(adresse)
  return vorhandeneGeraeteTabelle[adresse + 1] or 0
end

function GetAnzahlDaliGeraete()
  summe = 0
  for adresse = 0, ANZAHL_KURZADRESSEN - 1 do
    if IstDaliGeraetVorhanden(adresse) == 1 then
      summe = summe + 1
    end
  end
  return summe
end

-- An address on which a device answered after programming is never given
-- again in this run: a device that answered and then fell silent still holds
-- it, though the presence scan of the next pass finds the address free.
function IstAdresseVergeben(adresse)
  return daliAdressenTabelle[adresse + 1] == adresse
end

-- An address on which nobody answered after programming: most likely the
-- device missed the command, so the address is given out again, but only
-- once no address that was never tried is left.
function IstAdresseStumm(adresse)
  return stummeAdressenTabelle[adresse + 1] == true
end

-- Free by the tables, and tried without answer (stumm true) or never tried.
function IstAdresseFrei(adresse, stumm)
  return IstDaliGeraetVorhanden(adresse) == 0 and not IstAdresseVergeben(adresse)
    and IstAdresseStumm(adresse) == stumm
end

function MerkeAntwort(adresse, geantwortet)
  if geantwortet then
    daliAdressenTabelle[adresse + 1] = adresse
    stummeAdressenTabelle[adresse + 1] = nil
    vorhandeneGeraeteTabelle[adresse + 1] = 1
  else
    stummeAdressenTabelle[adresse + 1] = true
  end
end

-- The lowest free address for which passt is true: one never tried in this
-- run if there is any, else one tried without answer.
function ErsteFreieAdresse(passt)
  for _, stumm in ipairs({false, true}) do
    for adresse = 0, ANZAHL_KURZADRESSEN - 1 do
      if IstAdresseFrei(adresse, stumm) and passt(adresse) then
        return adresse
      end
    end
  end
  return -1
end

-- The lowest address the tables show as free; the bus is not asked.
function GetFreieDaliAdresse()
  return ErsteFreieAdresse(function() return true end)
end

-- The lowest address the tables show as free and on which no device answers.
function SucheFreieAdresseAmBus()
  return ErsteFreieAdresse(function(adresse)
    return SendDali("QControlGear", 0, "s", adresse, masterNr, 4) == 3
  end)
end

-- A problem that every pass may see again is logged once per run.
function MeldeEinmal(level, text)
  if not gemeldet[text] then
    gemeldet[text] = true
    AddLogg(level, text)
  end
end

-- A search error of a pass ("lower addr", "random address FFFFFF") ends the
-- pass; a later pass may still address every device. Whether it was an error
-- or only a warning is told at the end, by what it left behind.
function MerkeSuchfehler(text)
  if doppelteSucheStart then
    -- No later pass searches this address again.
    AddLogg(500, text)
    return
  end
  AddLogg(300, text)
  if not gemeldet[text] then
    gemeldet[text] = true
    table.insert(suchfehler, text)
  end
end

-- The random addresses of the devices still without a short address, each
-- found by bisection and withdrawn; at most one per short address.
function ZufallsadressenOhneKurzadresse()
  local gefunden = {}
  SendDali("Terminate", 0, "b", 0, masterNr, 1)
  SendDali("Initialise", 255, "b", 0, masterNr, 2)
  SendDali("Randomise", 0, "b", 0, masterNr, 2)
  Sleep(111)
  local ersteSuche = 1
  while #gefunden < ANZAHL_KURZADRESSEN and SetzeSuchAdresse(0xFFFFFF, ersteSuche) == 1 do
    ersteSuche = 0
    local von, bis = -1, 0xFFFFFF
    while von + 1 < bis do
      local mitte = (von + bis) // 2
      if SetzeSuchAdresse(mitte, 0) == 1 then
        bis = mitte
      else
        von = mitte
      end
    end
    table.insert(gefunden, string.format("0x%06X", bis))
    SetzeSuchAdresse(bis, 0)
    SendDali("Withdraw", 0, "b", 0, masterNr, 1)
  end
  SendDali("Terminate", 0, "b", 0, masterNr, 1)
  return gefunden
end

-- How the search ended: every device left without a short address is an
-- error, named by its random address; the passes' search errors are errors
-- when a device is left so, else warnings.
function MeldeEndzustand(alleMitAdresse)
  local ohne = {}
  if not alleMitAdresse then
    ohne = ZufallsadressenOhneKurzadresse()
  end
  if #ohne > 0 then
    AddLogg(500, "Luminaire Search Error, " .. #ohne .. " device(s) left without a short address (random address "
      .. table.concat(ohne, ", ") .. ")")
  end
  for _, text in ipairs(suchfehler) do
    AddLogg(#ohne > 0 and 500 or 400, text)
  end
end

-- Which short addresses answer.
function VorhandeneGeraeteSuchen()
  SendDali("Off", 0, "b", 0, masterNr, 1)
  for adresse = 0, ANZAHL_KURZADRESSEN - 1 do
    local status = SendDali("QControlGear", 0, "s", adresse, masterNr, 4)
    if status ~= 3 then
      vorhandeneGeraeteTabelle[adresse + 1] = 1
      SendDali("RecallMaxLevel", 0, "s", adresse, masterNr, 1)
      DefineBallast(1, masterNr, adresse)
    else
      vorhandeneGeraeteTabelle[adresse + 1] = 0
      DefineBallast(0, masterNr, adresse)
    end
  end
end

-- Sends the bytes of the search address that changed (all three on a first
-- search), then asks whether a device has a random address at or below it.
function SetzeSuchAdresse(adresse, ersteSuche)
  local hi = (adresse >> 16) & 0xFF
  local med = (adresse >> 8) & 0xFF
  local lo = adresse & 0xFF
  if ersteSuche == 1 or hi ~= lastHi then
    SendDali("SetSearchAddr_H", hi, "b", 0, masterNr, 1)
  end
  if ersteSuche == 1 or med ~= lastMed then
    SendDali("SetSearchAddr_M", med, "b", 0, masterNr, 1)
  end
  if ersteSuche == 1 or lo ~= lastLo then
    SendDali("SetSearchAddr_L", lo, "b", 0, masterNr, 1)
  end
  lastHi = hi
  lastMed = med
  lastLo = lo
  local status = SendDali("Compare", 0, "b", 0, masterNr, 4)
  if status == 3 then
    return 0
  end
  return 1
end

function ZeigeUndProgrammiereGefundenesGeraet(adresse)
  AddLogg(200, "ZeigeUndProgrammiereGefundenesGeraet")
  SendDali("Withdraw", 0, "b", 0, masterNr, 1)
  if not doppelteSucheStart then
    SendDali("Reset", 0, "s", adresse, masterNr, 2)
    Sleep(333)
  end
  SendDali("Off", 0, "s", adresse, masterNr, 1)
  DefineBallast(1, masterNr, adresse)
end

-- Removes the device from every group it is in.
function LoescheGeraetGruppen(adresse)
  AddLogg(300, "LoescheGeraetGruppen")
  local status, gruppen = SendDali("QGroups0_7", 0, "s", adresse, masterNr, 4)
  if status == 1 then
    for gruppe = 0, 7 do
      if (gruppen >> gruppe) & 1 == 1 then
        SendDali("RemoveFGroup", gruppe, "s", adresse, masterNr, 2)
      end
    end
  end
  status, gruppen = SendDali("QGroups8_15", 0, "s", adresse, masterNr, 4)
  if status == 1 then
    for gruppe = 0, 7 do
      if (gruppen >> gruppe) & 1 == 1 then
        SendDali("RemoveFGroup", gruppe + 8, "s", adresse, masterNr, 2)
      end
    end
  end
end

-- Gives the device at the search address its short address. Returns false
-- when the search pass ends, and whether the device took its address.
function PogramiereGeraetAufNaechsteFreieAdresse()
  AddLogg(300, "PogramiereGeraetAufNaechsteFreieAdresse")
  gefunden = gefunden + 1
  Progress(math.floor(gefunden * 100 / 64))
  if not doppelteSucheStart then
    freieAdresse = SucheFreieAdresseAmBus()
    if freieAdresse >= 0 then
      SendDali("PrgShortAddr", 2 * freieAdresse + 1, "b", 0, masterNr, 1)
      local status = SendDali("QControlGear", 0, "s", freieAdresse, masterNr, 4)
      MerkeAntwort(freieAdresse, status ~= 3)
      if status ~= 3 then
        -- Several devices answer: two of them shared the random address and
        -- took this short address together; the duplicate search parts them.
        if status == 4 then
          doppelteAdresseGesehen = true
        end
        SendDali("RecallMaxLevel", 0, "s", freieAdresse, masterNr, 1)
        AddLogg(200, "Device responding, OK")
        ZeigeUndProgrammiereGefundenesGeraet(freieAdresse)
        LoescheGeraetGruppen(freieAdresse)
        return true, true
      end
      AddLogg(400, "Device is not responding on new adress (Norm" .. freieAdresse .. ")")
      -- Out of this pass, which goes on with the others; the next pass
      -- finds it again and tries another address.
      SendDali("Withdraw", 0, "b", 0, masterNr, 1)
      return true, false
    else
      SendDali("PrgShortAddr", 255, "b", 0, masterNr, 1)
      SendDali("Withdraw", 0, "b", 0, masterNr, 1)
      MeldeEinmal(500, "Too many devices on DALI bus (P1)")
      return false
    end
  else
    geraeteAufSelberAdresse = geraeteAufSelberAdresse + 1
    if geraeteAufSelberAdresse == 1 then
      SendDali("PrgShortAddr", 2 * aktuelleAdresse + 1, "b", 0, masterNr, 1)
      local status = SendDali("QControlGear", 0, "s", aktuelleAdresse, masterNr, 4)
      if status ~= 3 then
        AddLogg(200, "Device responding, OK")
        ZeigeUndProgrammiereGefundenesGeraet(aktuelleAdresse)
      else
        AddLogg(400, "Device is not responding on new adress (DoppDopp" .. aktuelleAdresse .. ")")
        -- Out of the search, or it would be found again and take every free address.
        SendDali("Withdraw", 0, "b", 0, masterNr, 1)
      end
    else
      freieAdresse = GetFreieDaliAdresse()
      if freieAdresse == -1 then
        MeldeEinmal(500, "Too many devices on DALI bus (P2)")
        return false
      end
      SendDali("PrgShortAddr", 2 * freieAdresse + 1, "b", 0, masterNr, 1)
      local status = SendDali("QControlGear", 0, "s", freieAdresse, masterNr, 4)
      MerkeAntwort(freieAdresse, status ~= 3)
      if status ~= 3 then
        AddLogg(200, "Device responding, OK")
        ZeigeUndProgrammiereGefundenesGeraet(freieAdresse)
      else
        AddLogg(400, "Device is not responding on new adress (DoppFirst" .. freieAdresse .. ")")
        SendDali("Withdraw", 0, "b", 0, masterNr, 1)
        -- It stays on the address it was to leave.
        gebliebenAufAdresse = gebliebenAufAdresse + 1
      end
    end
  end
  return true
end

-- Bisection over the random addresses in vonAdresse < r <= bisAdresse, then
-- programming of the device found, then the next device.
function SucheGeraet(vonAdresse, bisAdresse)
  local programmiert = 0
  while true do
    AddLogg(200, "SucheGeraet vonAdresse" .. vonAdresse .. "  bisAdresse " .. bisAdresse)
    if vonAdresse + 1 < bisAdresse then
      local mitte = math.floor((bisAdresse - vonAdresse) / 2 + vonAdresse)
      if SetzeSuchAdresse(mitte, 0) == 1 then
        bisAdresse = mitte
      else
        vonAdresse = mitte
      end
    else
      if SetzeSuchAdresse(bisAdresse - 1, 0) == 1 then
        MerkeSuchfehler("Luminaire Search Error, lower addr")
        return 0
      end
      -- Devices programmed earlier in this pass were reset to random address
      -- FFFFFF and are still initialised: programming at FFFFFF would move
      -- them all. The next pass draws a new random address for this one.
      if bisAdresse == 0xFFFFFF and not doppelteSucheStart and programmiert > 0 then
        MerkeSuchfehler("Luminaire Search Error, random address FFFFFF")
        return 0
      end
      SetzeSuchAdresse(bisAdresse, 0)
      local weiter, genommen = PogramiereGeraetAufNaechsteFreieAdresse()
      if not weiter then
        return
      end
      if genommen then
        programmiert = programmiert + 1
      end
      Sleep(50)
      vonAdresse = 0
      bisAdresse = 0xFFFFFF
      if SetzeSuchAdresse(0xFFFFFF, 0) == 0 then
        AddLogg(200, "Luminaire Search normal end, no more luminaires")
        return
      end
    end
  end
end

-- Devices that share a short address: each address that answers is searched
-- again; the first device keeps it, every further one moves.
function DoppelSuche()
  doppelteSucheStart = true
  SendDali("DAPC", 170, "b", 0, masterNr, 1)
  SendDali("Terminate", 0, "b", 0, masterNr, 1)
  for adresse = 0, ANZAHL_KURZADRESSEN - 1 do
    AddLogg(300, "doppelsuche " .. adresse)
    local status = SendDali("QControlGear", 0, "s", adresse, masterNr, 4)
    if status ~= 3 then
      SendDali("Terminate", 0, "b", 0, masterNr, 1)
      SendDali("DAPC", 126, "s", adresse, masterNr, 1)
      aktuelleAdresse = adresse
      SendDali("Initialise", 2 * adresse + 1, "b", 0, masterNr, 2)
      SendDali("Randomise", 0, "b", 0, masterNr, 2)
      Sleep(111)
      geraeteAufSelberAdresse = 0
      gebliebenAufAdresse = 0
      if SetzeSuchAdresse(0xFFFFFF, 1) == 1 then
        SucheGeraet(0, 0xFFFFFF)
      end
      if gebliebenAufAdresse > 0 then
        AddLogg(500, "Luminaire Search Error, " .. gebliebenAufAdresse + 1
          .. " devices left on one short address (" .. adresse .. ")")
      end
    end
  end
end

-- One search pass over the devices in the initialisation state.
function Suchdurchlauf()
  if SetzeSuchAdresse(0xFFFFFF, 1) == 1 then
    SucheGeraet(0, 0xFFFFFF)
  end
end

function SucheMitOderOhneLoeschen(findeAlleGeraeteMitLoeschen)
  doppelteSucheStart = false
  local status = SendDali("QControlGear", 0, "b", 0, masterNr, 4)
  if status == 3 then
    for adresse = 0, ANZAHL_KURZADRESSEN - 1 do
      vorhandeneGeraeteTabelle[adresse + 1] = 0
      DefineBallast(0, masterNr, adresse)
    end
    return
  end
  VorhandeneGeraeteSuchen()
  anzahlGeraeteAmStart = GetAnzahlDaliGeraete()
  if anzahlGeraeteAmStart == 0 then
    SendDali("Reset", 0, "b", 0, masterNr, 2)
    Sleep(333)
  end
  SendDali("DAPC", 170, "b", 0, masterNr, 1)
  SendDali("Terminate", 0, "b", 0, masterNr, 1)
  Sleep(50)
  SendDali("Initialise", 255, "b", 0, masterNr, 2)
  SendDali("Randomise", 0, "b", 0, masterNr, 2)
  Sleep(111)
  Suchdurchlauf()
  local alleMitAdresse = false
  for durchlauf = 0, 6 do
    status = SendDali("QMissingShortAddr", 0, "b", 0, masterNr, 4)
    if status == 3 then
      AddLogg(200, "All devices have short adresses")
      alleMitAdresse = true
      break
    end
    AddLogg(300, "There is a device without an adresses")
    SendDali("Terminate", 0, "b", 0, masterNr, 1)
    VorhandeneGeraeteSuchen()
    SendDali("Initialise", 255, "b", 0, masterNr, 2)
    SendDali("Randomise", 0, "b", 0, masterNr, 2)
    Sleep(111)
    Suchdurchlauf()
  end
  SendDali("RecallMinLevel", 0, "b", 0, masterNr, 1)
  if anzahlGeraeteAmStart ~= 0 or doppelteAdresseGesehen then
    DoppelSuche()
  end
  MeldeEndzustand(alleMitAdresse)
end

summe = 0
gefunden = 0
Progress(0)
ANZAHL_KURZADRESSEN = 64
geraeteAufSelberAdresse = 0
daliAdressenTabelle = {}
stummeAdressenTabelle = {}
vorhandeneGeraeteTabelle = {}
doppelteAdresseGesehen = false
gemeldet = {}
suchfehler = {}
gebliebenAufAdresse = 0

SetDefaultBallastValues()
SucheMitOderOhneLoeschen(false)
SetDefaultBallastValues()
SendDali("Terminate", 0, "b", 0, masterNr, 1)
