-- Search new DALI sensors: every sensor on the bus gets a short address of
-- its own and is recorded with its type.

-- Pause after each programming command, so the sensor can store its
-- address, and between tries of the type readout.
prgSleepTime = 333
masterNr = 0

-- The sensor's type from memory location 15, at most ten tries; 0 when it
-- never answers.
function GetSensorTyp(adresse)
  for versuch = 1, 10 do
    SendDali("CSetDTR", 15, "b", 0, masterNr, 1)
    SendDali("CSetDTR1", 0, "b", 0, masterNr, 1)
    local status, wert = SendDali("CReadMemLoc", 0, "s", adresse, masterNr, 4)
    if status ~= 3 then
      AddLogg(100, " - - - - - ---------------- Sensor Typ  " .. wert .. " / " .. status .. " auf addr " .. adresse .. "gefunden")
      return wert
    end
    AddLogg(400, " Sensor Typ Readout retry  " .. wert .. " / " .. status .. " auf addr " .. adresse)
    Sleep(prgSleepTime)
  end
  return 0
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

-- An address on which a sensor answered after programming is never given
-- again in this run, though a sensor that then fell silent leaves it free.
function IstAdresseVergeben(adresse)
  return daliAdressenTabelle[adresse + 1] == adresse
end

-- An address on which nobody answered after programming: most likely the
-- sensor missed the command, so the address is given out again, but only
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

-- The lowest address the tables show as free and on which no sensor answers.
function SucheFreieAdresseAmBus()
  return ErsteFreieAdresse(function(adresse)
    return SendDali("CQBallast", 0, "s", adresse, masterNr, 4) == 3
  end)
end

-- A problem that both passes may see is logged once per run.
function MeldeEinmal(level, text)
  if not gemeldet[text] then
    gemeldet[text] = true
    AddLogg(level, text)
  end
end

-- A search error of a pass ("lower addr") ends the pass; the second pass may
-- still address every sensor. Whether it was an error or only a warning is
-- told at the end, by what it left behind.
function MerkeSuchfehler(text)
  if doppelteSucheStart then
    -- No later pass searches this address again.
    AddLogg(500, text)
    return
  end
  AddLogg(300, text)
  fehlerImDurchlauf = true
  if not gemeldet[text] then
    gemeldet[text] = true
    table.insert(suchfehler, text)
  end
end

-- The random addresses of the sensors still without a short address, each
-- found by bisection and withdrawn; at most one per short address.
function ZufallsadressenOhneKurzadresse()
  local gefunden = {}
  SendDali("CTerminate", 0, "b", 0, masterNr, 1)
  SendDali("CInitialise", 255, "b", 0, masterNr, 2)
  SendDali("CRandomise", 0, "b", 0, masterNr, 2)
  Sleep(333)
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
    SendDali("CWithdraw", 0, "b", 0, masterNr, 1)
  end
  SendDali("CTerminate", 0, "b", 0, masterNr, 1)
  return gefunden
end

-- How the search ended: every sensor left without a short address is an
-- error, named by its random address; the passes' search errors are errors
-- when a sensor is left so, else warnings. Only a last pass that went wrong
-- can have left one.
function MeldeEndzustand()
  local ohne = {}
  if fehlerImDurchlauf then
    ohne = ZufallsadressenOhneKurzadresse()
  end
  if #ohne > 0 then
    AddLogg(500, "Sensor Search Error, " .. #ohne .. " sensor(s) left without a short address (random address "
      .. table.concat(ohne, ", ") .. ")")
  end
  for _, text in ipairs(suchfehler) do
    AddLogg(#ohne > 0 and 500 or 400, text)
  end
end

-- Which short addresses answer, with each sensor's type.
function VorhandeneGeraeteSuchen()
  for adresse = 0, ANZAHL_KURZADRESSEN - 1 do
    local status = SendDali("CQBallast", 0, "s", adresse, masterNr, 4)
    if status ~= 3 then
      vorhandeneGeraeteTabelle[adresse + 1] = 1
      local typ = GetSensorTyp(adresse)
      DefineSensor(1, masterNr, adresse, typ)
    else
      vorhandeneGeraeteTabelle[adresse + 1] = 0
      DefineSensor(0, masterNr, adresse, 0)
    end
  end
end

function SetzeSuchAdresse(adresse, ersteSuche)
  local hi = (adresse >> 16) & 0xFF
  local med = (adresse >> 8) & 0xFF
  local lo = adresse & 0xFF
  if ersteSuche == 1 or hi ~= lastHi then
    SendDali("CSetSearchAddr_H", hi, "b", 0, masterNr, 1)
  end
  if ersteSuche == 1 or med ~= lastMed then
    SendDali("CSetSearchAddr_M", med, "b", 0, masterNr, 1)
  end
  if ersteSuche == 1 or lo ~= lastLo then
    SendDali("CSetSearchAddr_L", lo, "b", 0, masterNr, 1)
  end
  lastHi = hi
  lastMed = med
  lastLo = lo
  local status = SendDali("CCompare", 0, "b", 0, masterNr, 4)
  if status == 3 then
    return 0
  end
  return 1
end

function ProgrammiereGefundenenSensor(adresse)
  SendDali("CWithdraw", 0, "b", 0, masterNr, 1)
  SendDali("COff", 0, "b", 0, masterNr, 1)
  Sleep(prgSleepTime // 10)
  local typ = GetSensorTyp(adresse)
  DefineSensor(1, masterNr, adresse, typ)
end

-- Gives the sensor at the search address its short address; false ends the
-- search pass.
function PogramiereGeraetAufNaechsteFreieAdresse()
  gefunden = gefunden + 1
  Progress(math.floor(gefunden * 100 / 64))
  if not doppelteSucheStart then
    freieAdresse = SucheFreieAdresseAmBus()
    if freieAdresse >= 0 then
      SendDali("CPrgShortAddr", 2 * freieAdresse + 1, "b", 0, masterNr, 1)
      Sleep(prgSleepTime)
      local status = SendDali("CQBallast", 0, "s", freieAdresse, masterNr, 4)
      MerkeAntwort(freieAdresse, status ~= 3)
      if status ~= 3 then
        -- Two sensors took this address together; the duplicate search parts them.
        if status == 4 then
          doppelteAdresseGesehen = true
        end
        SendDali("CRecallMaxLevel", 0, "s", freieAdresse, masterNr, 1)
        ProgrammiereGefundenenSensor(freieAdresse)
      else
        AddLogg(400, "Sensor is not responding on new adress (Norm" .. freieAdresse .. ")")
        -- Out of this pass, which goes on with the others; the next pass
        -- finds it again and tries another address.
        SendDali("CWithdraw", 0, "b", 0, masterNr, 1)
        fehlerImDurchlauf = true
      end
    else
      SendDali("CPrgShortAddr", 255, "b", 0, masterNr, 1)
      Sleep(prgSleepTime)
      SendDali("CWithdraw", 0, "b", 0, masterNr, 1)
      MeldeEinmal(500, "Too many sensors on DALI bus (P1)")
      fehlerImDurchlauf = true
      return false
    end
  else
    geraeteAufSelberAdresse = geraeteAufSelberAdresse + 1
    if geraeteAufSelberAdresse == 1 then
      SendDali("CPrgShortAddr", 2 * aktuelleAdresse + 1, "b", 0, masterNr, 1)
      Sleep(prgSleepTime)
      local status = SendDali("CQBallast", 0, "s", aktuelleAdresse, masterNr, 4)
      if status ~= 3 then
        ProgrammiereGefundenenSensor(aktuelleAdresse)
      else
        AddLogg(400, "Sensor is not responding on new adress (DoppDopp" .. aktuelleAdresse .. ")")
        -- Out of the search, or it would be found again and take every free address.
        SendDali("CWithdraw", 0, "b", 0, masterNr, 1)
      end
    else
      freieAdresse = GetFreieDaliAdresse()
      if freieAdresse == -1 then
        MeldeEinmal(500, "Too many sensors on DALI bus (P1)")
        return false
      end
      SendDali("CPrgShortAddr", 2 * freieAdresse + 1, "b", 0, masterNr, 1)
      Sleep(prgSleepTime)
      local status = SendDali("CQBallast", 0, "s", freieAdresse, masterNr, 4)
      MerkeAntwort(freieAdresse, status ~= 3)
      if status ~= 3 then
        ProgrammiereGefundenenSensor(freieAdresse)
      else
        AddLogg(400, "Sensor is not responding on new adress (DoppFirst" .. freieAdresse .. ")")
        SendDali("CWithdraw", 0, "b", 0, masterNr, 1)
        -- It stays on the address it was to leave.
        gebliebenAufAdresse = gebliebenAufAdresse + 1
      end
    end
  end
  return true
end

function SucheGeraet(vonAdresse, bisAdresse)
  while true do
    if vonAdresse + 1 < bisAdresse then
      local mitte = math.floor((bisAdresse - vonAdresse) / 2 + vonAdresse)
      if SetzeSuchAdresse(mitte, 0) == 1 then
        bisAdresse = mitte
      else
        vonAdresse = mitte
      end
    else
      if SetzeSuchAdresse(bisAdresse - 1, 0) == 1 then
        MerkeSuchfehler("Sensor Search Error, lower addr")
        return 0
      end
      SetzeSuchAdresse(bisAdresse, 0)
      if not PogramiereGeraetAufNaechsteFreieAdresse() then
        return
      end
      Sleep(100)
      vonAdresse = 0
      bisAdresse = 0xFFFFFF
      if SetzeSuchAdresse(0xFFFFFF, 0) == 0 then
        return
      end
    end
  end
end

function DoppelSuche()
  doppelteSucheStart = true
  for adresse = 0, ANZAHL_KURZADRESSEN - 1 do
    SendDali("CTerminate", 0, "b", 0, masterNr, 1)
    local status = SendDali("CQBallast", 0, "s", adresse, masterNr, 4)
    if status ~= 3 then
      SendDali("COff", 0, "b", 0, masterNr, 1)
      aktuelleAdresse = adresse
      SendDali("CInitialise", 2 * adresse + 1, "b", 0, masterNr, 2)
      SendDali("CRandomise", 0, "b", 0, masterNr, 2)
      Sleep(333)
      geraeteAufSelberAdresse = 0
      gebliebenAufAdresse = 0
      if SetzeSuchAdresse(0xFFFFFF, 1) == 1 then
        SucheGeraet(0, 0xFFFFFF)
      end
      if gebliebenAufAdresse > 0 then
        AddLogg(500, "Sensor Search Error, " .. gebliebenAufAdresse + 1
          .. " sensors left on one short address (" .. adresse .. ")")
      end
    end
  end
end

function SucheMitOderOhneLoeschen()
  SendDali("COff", 0, "b", 0, masterNr, 1)
  local status = SendDali("CQBallast", 0, "b", 0, masterNr, 4)
  if status == 3 then
    for adresse = 0, ANZAHL_KURZADRESSEN - 1 do
      vorhandeneGeraeteTabelle[adresse + 1] = 0
      DefineSensor(0, masterNr, adresse, 0)
    end
    return
  end
  doppelteSucheStart = false
  VorhandeneGeraeteSuchen()
  anzahlGeraeteAmStart = GetAnzahlDaliGeraete()
  for durchlauf = 1, 2 do
    SendDali("CTerminate", 0, "b", 0, masterNr, 1)
    SendDali("CInitialise", 255, "b", 0, masterNr, 2)
    SendDali("CRandomise", 0, "b", 0, masterNr, 2)
    Sleep(333)
    fehlerImDurchlauf = false
    if SetzeSuchAdresse(0xFFFFFF, 1) == 1 then
      SucheGeraet(0, 0xFFFFFF)
    end
  end
  SendDali("COff", 0, "b", 0, masterNr, 1)
  if anzahlGeraeteAmStart ~= 0 or doppelteAdresseGesehen then
    DoppelSuche()
  end
  MeldeEndzustand()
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
fehlerImDurchlauf = false
gemeldet = {}
suchfehler = {}
gebliebenAufAdresse = 0

SucheMitOderOhneLoeschen()
SendDali("CTerminate", 0, "b", 0, masterNr, 1)
