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

function GetFreieDaliAdresse()
  for adresse = 0, ANZAHL_KURZADRESSEN - 1 do
    if IstDaliGeraetVorhanden(adresse) == 0 then
      return adresse
    end
  end
  return -1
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

function PogramiereGeraetAufNaechsteFreieAdresse()
  gefunden = gefunden + 1
  Progress(math.floor(gefunden * 100 / 64))
  if not doppelteSucheStart then
    freieAdresse = -1
    for adresse = 0, ANZAHL_KURZADRESSEN - 1 do
      if daliAdressenTabelle[adresse + 1] ~= adresse and vorhandeneGeraeteTabelle[adresse + 1] == 0 then
        local status = SendDali("CQBallast", 0, "s", adresse, masterNr, 4)
        if status == 3 then
          freieAdresse = adresse
          daliAdressenTabelle[adresse + 1] = adresse
          vorhandeneGeraeteTabelle[adresse + 1] = 1
          break
        end
      end
    end
    if freieAdresse >= 0 then
      SendDali("CPrgShortAddr", 2 * freieAdresse + 1, "b", 0, masterNr, 1)
      Sleep(prgSleepTime)
      local status = SendDali("CQBallast", 0, "s", freieAdresse, masterNr, 4)
      if status ~= 3 then
        -- Two sensors took this address together; the duplicate search parts them.
        if status == 4 then
          doppelteAdresseGesehen = true
        end
        SendDali("CRecallMaxLevel", 0, "s", freieAdresse, masterNr, 1)
        ProgrammiereGefundenenSensor(freieAdresse)
      else
        return false
      end
    else
      SendDali("CPrgShortAddr", 255, "b", 0, masterNr, 1)
      Sleep(prgSleepTime)
      SendDali("CWithdraw", 0, "b", 0, masterNr, 1)
      AddLogg(500, "Too many sensors on DALI bus (P1)")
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
        -- Out of the search, or it would be found again and take every free address.
        SendDali("CWithdraw", 0, "b", 0, masterNr, 1)
      end
    else
      freieAdresse = GetFreieDaliAdresse()
      if freieAdresse == -1 then
        AddLogg(500, "Too many sensors on DALI bus (P1)")
        return false
      end
      SendDali("CPrgShortAddr", 2 * freieAdresse + 1, "b", 0, masterNr, 1)
      Sleep(prgSleepTime)
      vorhandeneGeraeteTabelle[freieAdresse + 1] = 1
      local status = SendDali("CQBallast", 0, "s", freieAdresse, masterNr, 4)
      if status ~= 3 then
        ProgrammiereGefundenenSensor(freieAdresse)
      else
        SendDali("CWithdraw", 0, "b", 0, masterNr, 1)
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
        AddLogg(500, "Sensor Search Error, lower addr")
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
      if SetzeSuchAdresse(0xFFFFFF, 1) == 1 then
        SucheGeraet(0, 0xFFFFFF)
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
    if SetzeSuchAdresse(0xFFFFFF, 1) == 1 then
      SucheGeraet(0, 0xFFFFFF)
    end
  end
  SendDali("COff", 0, "b", 0, masterNr, 1)
  if anzahlGeraeteAmStart == 0 and not doppelteAdresseGesehen then
    return
  end
  DoppelSuche()
end

summe = 0
gefunden = 0
Progress(0)
ANZAHL_KURZADRESSEN = 64
geraeteAufSelberAdresse = 0
daliAdressenTabelle = {}
vorhandeneGeraeteTabelle = {}
doppelteAdresseGesehen = false

SucheMitOderOhneLoeschen()
SendDali("CTerminate", 0, "b", 0, masterNr, 1)
