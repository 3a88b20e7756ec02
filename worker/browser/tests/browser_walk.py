#!/usr/bin/env python3
"""One browser session through the worker's pages in headless Chromium: the login page, a
refused login, the day page with its calendars, its date links and month navigator; an
appointment, an event and a task created from the day page, filled in on every page of their
forms (calendars, reminder), saved, opened again, changed and saved; a series of each kind
with its recurrence page; a delete; the view options; an object search and a free-time search
with its continuation; the logout and the notice after it. Every page must load without a
script error; a page made with one (scripterror.htm) must be caught. A screenshot of every
page goes into the folder given.

    browser_walk.py --port N --screens DIR [--user NAME --password PW]
"""
import argparse
import datetime
import os
import shutil
import sys
import tempfile
import traceback
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.common.exceptions import StaleElementReferenceException, WebDriverException
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait


def shown(date):
    return f"{date:%A} {date.day} {date:%B} {date.year} Week {date.isocalendar()[1]}"


def add_months(date, n):
    months = date.year * 12 + date.month - 1 + n
    year, month = divmod(months, 12)
    month += 1
    day = date.day
    while True:
        try:
            return datetime.date(year, month, day)
        except ValueError:
            day -= 1


def replaced(old):
    """A wait condition: the element's document is gone. This browser reports a node of a
    replaced document either as stale or as not belonging to the document."""
    def gone(_driver):
        try:
            old.is_enabled()
            return False
        except StaleElementReferenceException:
            return True
        except WebDriverException as error:
            if "does not belong to the document" in str(error):
                return True
            raise
    return gone


class Walk:
    def __init__(self, port, screens):
        self.base = f"http://127.0.0.1:{port}"
        self.screens = screens
        self.count = 0
        options = webdriver.ChromeOptions()
        options.binary_location = os.environ.get("TIDORA_CHROMIUM", "/usr/bin/chromium")
        for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                  "--window-size=1280,1500", "--no-first-run", "--disable-extensions"):
            options.add_argument(a)
        # A profile of its own, so that walks running at once never share one.
        self.profile = tempfile.mkdtemp(prefix="tidora-walk-")
        options.add_argument("--user-data-dir=" + self.profile)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        # A browser that starts too slowly on a busy machine is started once more.
        for attempt in range(3):
            try:
                service = Service(os.environ.get("TIDORA_CHROMEDRIVER", "/usr/bin/chromedriver"))
                self.driver = webdriver.Chrome(service=service, options=options)
                break
            except WebDriverException as e:
                if attempt == 2:
                    raise
                print("note: the browser did not start, once more:", str(e).splitlines()[0] if str(e) else e)
                time.sleep(2)
        self.driver.set_page_load_timeout(30)

    def script_errors(self):
        errors = []
        for entry in self.driver.get_log("browser"):
            if entry.get("level") == "SEVERE" and entry.get("source") in ("javascript", "console-api"):
                errors.append(entry.get("message", ""))
            elif entry.get("level") == "SEVERE":
                print("note:", entry.get("message", ""))
        return errors

    def page(self, name, check=None):
        """Waits for the page, checks it, fails on a script error, takes its screenshot."""
        WebDriverWait(self.driver, 20).until(lambda d: d.execute_script("return document.readyState") == "complete")
        if check:
            # The next document may still be taking the place of the last one: a node of the
            # old one is retried for a moment.
            for attempt in range(20):
                try:
                    check()
                    break
                except WebDriverException:
                    if attempt == 19:
                        raise
                    time.sleep(0.2)
                    WebDriverWait(self.driver, 20).until(
                        lambda d: d.execute_script("return document.readyState") == "complete")
        errors = self.script_errors()
        self.count += 1
        path = os.path.join(self.screens, f"{self.count:02d}-{name}.png")
        self.driver.save_screenshot(path)
        print(f"page {name}: {self.driver.current_url} -> {path}")
        if errors:
            raise AssertionError(f"script error on {name}: {errors}")

    def date_shown(self):
        return self.driver.find_element(By.ID, "CurrentDate").text

    def expect_date(self, date):
        def check():
            WebDriverWait(self.driver, 10).until(lambda d: self.date_shown().startswith(shown(date)),
                                                 f"expected {shown(date)!r}")
        return check

    def click_and_wait(self, element_id):
        old = self.driver.find_element(By.TAG_NAME, "html")
        self.driver.find_element(By.ID, element_id).click()
        WebDriverWait(self.driver, 20).until(replaced(old))

    def click_css(self, css):
        """Clicks the first element matching css and waits for the next page."""
        def do():
            old = self.driver.find_element(By.TAG_NAME, "html")
            self.driver.find_element(By.CSS_SELECTOR, css).click()
            return old
        old = self.steady(do)
        WebDriverWait(self.driver, 20).until(replaced(old))

    def expect_path(self, path):
        url = self.driver.current_url.split("?")[0]
        if not url.endswith(path):
            raise AssertionError(f"expected {path}, at {self.driver.current_url}")

    def text_of(self, element_id):
        return self.driver.find_element(By.ID, element_id).text

    def body(self):
        return self.driver.find_element(By.TAG_NAME, "body").text

    def expect_text(self, element_id, *texts, absent=()):
        def check():
            shown_text = self.text_of(element_id) if element_id else self.body()
            for t in texts:
                if t not in shown_text:
                    raise AssertionError(f"{t!r} not in {element_id or 'page'}: {shown_text!r}")
            for t in absent:
                if t in shown_text:
                    raise AssertionError(f"{t!r} still in {element_id or 'page'}: {shown_text!r}")
        return check

    def field(self, name):
        return self.driver.find_element(By.NAME, name)

    # A field's state read while a page may still be replacing its document.
    def checked(self, name):
        return self.steady(lambda: self.field(name).is_selected())

    def value(self, name):
        return self.steady(lambda: self.field(name).get_attribute("value"))

    def chosen(self, name):
        return self.steady(lambda: Select(self.field(name)).first_selected_option.get_attribute("value"))

    def steady(self, action):
        """Runs action, again for a moment while the document it met is being replaced."""
        for attempt in range(20):
            try:
                return action()
            except WebDriverException as error:
                if attempt == 19 or "does not belong to the document" not in str(error) and \
                        "stale element" not in str(error):
                    raise
                time.sleep(0.2)

    def fill(self, name, value):
        def do():
            f = self.field(name)
            f.clear()
            f.send_keys(value)
        self.steady(do)

    def choose(self, name, value):
        self.steady(lambda: Select(self.field(name)).select_by_value(str(value)))

    def check_box(self, name, on=True):
        def do():
            box = self.field(name)
            if box.is_selected() != on:
                box.click()
        self.steady(do)

    def no_edit_error(self):
        text = self.text_of_css("font[color='#C00000']")
        if text.strip():
            raise AssertionError(f"edit error: {text!r}")

    def text_of_css(self, css):
        def do():
            found = self.driver.find_elements(By.CSS_SELECTOR, css)
            return found[0].text if found else ""
        return self.steady(do)

    def log_in(self, user, password):
        self.driver.find_element(By.ID, "Name").send_keys(user)
        self.driver.find_element(By.ID, "Pwd").send_keys(password)
        self.click_and_wait("LoginButton")

    def run(self, user, password):
        d = self.driver
        # The start page sends the browser on to the login page.
        d.get(self.base + "/index.htm")
        WebDriverWait(d, 20).until(lambda x: x.current_url.endswith("/logintidora.htm"))
        self.page("login", lambda: d.find_element(By.ID, "LoginButton"))

        self.log_in(user, "not the password")
        self.page("login-refused", lambda: d.find_element(By.ID, "Refused"))
        self.click_and_wait("TryAgain")

        self.log_in(user, password)
        today = datetime.date.today()
        if not d.current_url.endswith("/day.xtm"):
            raise AssertionError(f"after the login: {d.current_url}")
        self.page("day", self.expect_date(today))

        date = today
        for link, move, name in (("NextDay", lambda x: x + datetime.timedelta(days=1), "next-day"),
                                 ("NextMonth", lambda x: add_months(x, 1), "next-month"),
                                 ("PrevWeek", lambda x: x - datetime.timedelta(days=7), "previous-week"),
                                 ("PrevMonth", lambda x: add_months(x, -1), "previous-month"),
                                 ("Today", lambda x: today, "today")):
            self.click_and_wait(link)
            date = move(date)
            self.page(name, self.expect_date(date))

        self.day_with_calendars()
        self.month_navigator(today)
        self.appointment(today)
        self.event(today)
        self.task(today)
        self.series()
        self.options()
        self.search()
        self.free_time()

        self.click_and_wait("MenuLogout")
        self.page("logged-out", lambda: d.find_element(By.ID, "LoginButton"))
        d.get(self.base + "/day.xtm")

        def notice():
            text = d.find_element(By.ID, "EditErrorText").text
            if "You are no longer logged in" not in text:
                raise AssertionError(f"no notice after the logout: {text!r}")
            if d.find_element(By.ID, "CurrentDate").text.strip():
                raise AssertionError("a date shown without a login")
        self.page("day-without-login", notice)

        # The check itself: a page with a script error must be caught.
        d.get(self.base + "/scripterror.htm")
        WebDriverWait(d, 20).until(lambda x: x.execute_script("return document.readyState") == "complete")
        if not self.script_errors():
            raise AssertionError("the page with a script error was not caught")
        print("script error check: caught")


def us_date(date):
    return f"{date.month}/{date.day}/{date.year}"


def walk_parts():
    """The parts of the walk between the date links and the logout, as methods of Walk."""

    def day_with_calendars(self):
        d = self.driver
        d.get(self.base + "/day.xtm")
        # Three calendars side by side, their overlapping appointments, the event and the task.
        self.page("day-calendars", self.expect_text("Appointments", "Team meeting", "Call with the bank",
                                                    "Customer visit", "Review", "Repair round", "Hotline"))
        self.expect_text("Events", "Trade fair")()
        self.expect_text("Tasks", "Send the offer")()
        grid = self.text_of("Appointments")
        for name in ("Sales", "Service"):
            if name not in grid:
                raise AssertionError(f"calendar {name} has no column: {grid!r}")

    def month_navigator(self, today):
        # A day of the month navigator, then its arrows.
        first = today.replace(day=1)
        self.click_css(f"#Calendar a[href*=\"Date{first:%d.%m.%Y}\"]")
        self.page("navigator-day", self.expect_date(first))
        self.click_css("#Calendar img[src='arrowright.gif']")
        self.page("navigator-next-month", self.expect_date(add_months(first, 1)))
        self.click_css("#Calendar img[src='arrowleft.gif']")
        self.page("navigator-previous-month", self.expect_date(first))
        self.click_and_wait("Today")
        self.page("navigator-today", self.expect_date(today))

    def sub_pages(self, kind, first_tab):
        """The calendars and reminder pages of an open edit form, each filled in, back to the first."""
        self.click_css("img[src='buttonkalender.gif']")
        self.page(f"{kind}-calendars", self.expect_text(None, "Sales", "Service"))
        # Also in the Service calendar, to be confirmed.
        names = self.steady(lambda: [b.get_attribute("name") for b in
                                     self.driver.find_elements(By.CSS_SELECTOR, "input[name^='CalCheck']")])
        if len(names) < 3:
            raise AssertionError(f"{len(names)} calendars offered")
        service = names[-1][len("CalCheck"):]
        self.check_box("CalCheck" + service)
        self.choose("CalAsk" + service, 1)
        self.click_css("img[src='buttonalarm.gif']")
        self.page(f"{kind}-reminder", lambda: self.field("AlarmCheckType1"))
        self.check_box("AlarmCheckType1")
        self.fill("AlarmType1Value", "2")
        if not self.steady(lambda: self.field("AlarmType1Time").get_property("readOnly")):   # days before: at a time of day
            self.fill("AlarmType1Time", "9:00 AM")
        self.click_css(f"img[src='{first_tab}']")
        self.page(f"{kind}-back", self.no_edit_error)
        return service

    def expect_sub_pages_kept(self, kind, first_tab, service):
        """The calendars and reminder pages of a reopened object show what was saved."""
        self.click_css("img[src='buttonkalender.gif']")
        self.page(f"{kind}-calendars-saved")
        if not self.checked("CalCheck" + service):
            raise AssertionError("the calendar chosen was not saved")
        if self.chosen("CalAsk" + service) != "1":
            raise AssertionError("the confirmation asked for was not saved")
        self.click_css("img[src='buttonalarm.gif']")
        self.page(f"{kind}-reminder-saved")
        if not self.checked("AlarmCheckType1") or self.value("AlarmType1Value") != "2":
            raise AssertionError("the reminder was not saved")
        self.click_css(f"img[src='{first_tab}']")

    def save(self, kind, *texts, absent=()):
        self.click_css("img[src='buttonok.gif']")
        self.expect_path("/day.xtm")
        self.page(f"{kind}-saved", self.expect_text(None, *texts, absent=absent))
        self.expect_text("EditErrorText", absent=(" ",))

    def appointment(self, today):
        d = self.driver
        # A free slot of the grid (of its first column) opens a new appointment there.
        self.click_css("#Appointments a[href*='CreateNewTermin.add']")
        self.expect_path("/edittermin.xtm")
        self.page("appointment-new", lambda: self.field("TerminText"))
        self.fill("TerminText", "Budget talk")
        self.fill("TerminDatum", us_date(today))
        self.fill("TerminStart", "4:00 PM")
        self.fill("TerminEnd", "5:00 PM")
        service = self.sub_pages("appointment", "buttontermin.gif")
        if self.value("TerminText") != "Budget talk":
            raise AssertionError("the text was lost between the pages")
        self.save("appointment", "Budget talk")
        # Opened again from the grid, changed and saved.
        for a in d.find_elements(By.CSS_SELECTOR, "#Appointments a[href*='EditTermin.add']"):
            if "Budget talk" in a.text:
                old = d.find_element(By.TAG_NAME, "html")
                a.click()
                WebDriverWait(d, 20).until(replaced(old))
                break
        else:
            raise AssertionError("no link to the saved appointment")
        self.page("appointment-open", lambda: self.field("TerminText"))
        if self.value("TerminText") != "Budget talk":
            raise AssertionError("another appointment opened")
        self.expect_sub_pages_kept("appointment", "buttontermin.gif", service)
        self.fill("TerminText", "Budget talk, moved")
        self.fill("TerminStart", "5:00 PM")
        self.fill("TerminEnd", "6:00 PM")
        self.save("appointment-changed", "Budget talk, moved")
        # Deleted: opened once more, the delete button.
        for a in d.find_elements(By.CSS_SELECTOR, "#Appointments a[href*='EditTermin.add']"):
            if "Budget talk" in a.text:
                old = d.find_element(By.TAG_NAME, "html")
                a.click()
                WebDriverWait(d, 20).until(replaced(old))
                break
        self.page("appointment-before-delete", lambda: self.field("TerminText"))
        self.click_css("img[src='buttonloeschen.gif']")
        self.expect_path("/day.xtm")
        self.page("appointment-deleted", self.expect_text("Appointments", "Team meeting", absent=("Budget talk",)))

    def open_listed(self, box, text, kind, name):
        for a in self.driver.find_elements(By.CSS_SELECTOR, f"#{box} a"):
            if text in a.text:
                old = self.driver.find_element(By.TAG_NAME, "html")
                a.click()
                WebDriverWait(self.driver, 20).until(replaced(old))
                break
        else:
            raise AssertionError(f"no link to {text!r} in {box}")
        self.page(name, lambda: self.field(kind + "Text"))
        if self.value(kind + "Text") != text:
            raise AssertionError(f"not {text!r} opened")

    def event(self, today):
        # The last row of the event list makes a new event on the day.
        self.click_css("#Events td[onclick*='CreateNewEreignis.add']")
        self.expect_path("/editereignis.xtm")
        self.page("event-new", lambda: self.field("EreignisText"))
        self.fill("EreignisText", "Company outing")
        self.fill("EreignisStart", us_date(today))
        self.fill("EreignisEnd", us_date(today + datetime.timedelta(days=1)))
        service = self.sub_pages("event", "buttonereignis.gif")
        self.save("event", "Company outing", "Trade fair")
        self.open_listed("Events", "Company outing", "Ereignis", "event-open")
        self.expect_sub_pages_kept("event", "buttonereignis.gif", service)
        self.fill("EreignisText", "Company outing by boat")
        self.save("event-changed", "Company outing by boat")
        self.open_listed("Events", "Company outing by boat", "Ereignis", "event-before-delete")
        self.click_css("img[src='buttonloeschen.gif']")
        self.page("event-deleted", self.expect_text("Events", "Trade fair", absent=("Company outing",)))

    def task(self, today):
        self.click_css("#Tasks td[onclick*='CreateNewAufgabe.add']")
        self.expect_path("/editaufgabe.xtm")
        self.page("task-new", lambda: self.field("AufgabeText"))
        self.fill("AufgabeText", "Order paper")
        self.fill("AufgabeStart", us_date(today))
        self.fill("AufgabeEnd", us_date(today))
        self.choose("AufgabePrioritaet", 3)
        service = self.sub_pages("task", "buttonaufgabe.gif")
        self.save("task", "Order paper", "Send the offer")
        self.open_listed("Tasks", "Order paper", "Aufgabe", "task-open")
        if self.chosen("AufgabePrioritaet") != "3":
            raise AssertionError("the priority was not saved")
        self.expect_sub_pages_kept("task", "buttonaufgabe.gif", service)
        self.choose("AufgabeErledigt", 1)
        self.save("task-done", "Order paper")
        self.open_listed("Tasks", "Order paper", "Aufgabe", "task-before-delete")
        self.click_css("img[src='buttonloeschen.gif']")
        self.page("task-deleted", self.expect_text("Tasks", "Send the offer", absent=("Order paper",)))

    def series(self):
        d = self.driver
        for link, kind, prefix, tab, text in (
                ("NewTerminSerie", "appointment-series", "Termin", "buttonterminserie.gif", "Daily stand-up"),
                ("NewEreignisSerie", "event-series", "Ereignis", "buttonereignisserie.gif", "Office hours"),
                ("NewAufgabeSerie", "task-series", "Aufgabe", "buttonaufgabenserie.gif", "Water the plants")):
            self.click_and_wait(link)
            self.page(f"{kind}-new", lambda: self.field(prefix + "Text"))
            self.fill(prefix + "Text", text)
            if prefix == "Termin":
                self.fill("TerminStart", "8:00 AM")
                self.fill("TerminEnd", "8:15 AM")
            self.click_css("img[src='buttonserie.gif']")
            self.page(f"{kind}-recurrence", lambda: self.field("SerieStart"))
            # Every day, from today on.
            self.driver.find_elements(By.NAME, "SerieCheckType")[0].click()
            self.fill("SerieType1Day", "1")
            self.click_css(f"img[src='{tab}']")
            self.page(f"{kind}-back", self.no_edit_error)
            self.save(kind, text)
        # Each series shows on the next day as well.
        self.click_and_wait("NextDay")
        self.page("series-next-day", self.expect_text(None, "Daily stand-up", "Office hours", "Water the plants"))
        self.click_and_wait("Today")

    def options(self):
        self.click_and_wait("MenuOptions")
        self.page("options", lambda: self.field("StartTime"))
        self.fill("StartTime", "7:00 AM")
        self.click_css("img[src='buttonok.gif']")
        self.expect_path("/day.xtm")
        self.page("options-saved", self.expect_text("Appointments", "7"))
        self.click_and_wait("MenuOptions")
        if self.value("StartTime") not in ("7:00 AM", "07:00 AM"):
            raise AssertionError(f"start of the day not kept: {self.value('StartTime')!r}")
        self.page("options-kept")
        self.click_css("a[href='/day.xtm'] img[src='buttonabbrechen.gif']")

    def search(self):
        self.click_and_wait("MenuSearch")
        self.page("search", lambda: self.field("SearchText"))
        self.fill("SearchText", "Review")
        self.click_css("img[src='buttonok.gif']")
        self.expect_path("/searchresult.xtm")
        self.page("search-result", self.expect_text(None, "Review"))
        # The hit opens the appointment's edit page; its cancel goes back to the day.
        self.click_css("a[href*='EditTermin.add']")
        self.expect_path("/edittermin.xtm")
        self.page("search-hit-open", lambda: self.field("TerminText"))
        if self.value("TerminText") != "Review":
            raise AssertionError("the hit opened another appointment")
        self.click_css("img[src='buttonabbrechen.gif']")
        self.expect_path("/day.xtm")
        self.page("search-hit-cancelled", self.expect_text("Appointments", "Review"))

    def free_time(self):
        self.driver.get(self.base + "/searchfree.xtm")
        self.page("free-time", lambda: self.field("SearchFreeDuration"))
        self.fill("SearchFreeDuration", "60")
        self.click_css("img[src='buttonok.gif']")
        self.expect_path("/searchfreeresult.xtm")
        self.page("free-time-result", lambda: self.driver.find_element(By.CSS_SELECTOR, "a[href*='CreateNewTermin']"))
        first = self.body()
        self.click_css("img[src='buttondot.gif']")
        self.expect_path("/searchfreeresult.xtm")
        self.page("free-time-continued")
        if self.body() == first:
            raise AssertionError("the continuation found the same free times")
        # A free time found becomes a new appointment at that time.
        self.click_css("a[href*='CreateNewTermin']")
        self.expect_path("/edittermin.xtm")
        self.page("free-time-new-appointment", lambda: self.field("TerminStart"))
        if not self.value("TerminStart"):
            raise AssertionError("the free time's start was not taken")
        self.click_css("img[src='buttonabbrechen.gif']")
        self.driver.get(self.base + "/day.xtm")

    for f in (day_with_calendars, month_navigator, sub_pages, expect_sub_pages_kept, save, appointment,
              open_listed, event, task, series, options, search, free_time):
        setattr(Walk, f.__name__, f)


walk_parts()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--screens", required=True)
    parser.add_argument("--user", default="anna")
    parser.add_argument("--password", default="anna-pw")
    args = parser.parse_args()
    os.makedirs(args.screens, exist_ok=True)
    walk = Walk(args.port, args.screens)
    try:
        walk.run(args.user, args.password)
    except Exception as error:   # every failure ends the walk with its reason
        print(f"walk failed: {error}", file=sys.stderr)
        traceback.print_exc()
        try:
            walk.driver.save_screenshot(os.path.join(args.screens, "failed.png"))
        except Exception:
            pass
        return 1
    finally:
        walk.driver.quit()
        shutil.rmtree(walk.profile, ignore_errors=True)
    print(f"walk done: {walk.count} pages")
    return 0


if __name__ == "__main__":
    sys.exit(main())
