#!/usr/bin/env python3
"""One browser session through the worker's pages in headless Chromium: the login page, a
refused login, the day page, its date links, the logout and the notice after it. Every page
must load without a script error; a page made with one (scripterror.htm) must be caught.
A screenshot of every page goes into the folder given.

    browser_walk.py --port N --screens DIR [--user NAME --password PW]
"""
import argparse
import datetime
import os
import sys

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.ui import WebDriverWait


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


class Walk:
    def __init__(self, port, screens):
        self.base = f"http://127.0.0.1:{port}"
        self.screens = screens
        self.count = 0
        options = webdriver.ChromeOptions()
        options.binary_location = os.environ.get("TIDORA_CHROMIUM", "/usr/bin/chromium")
        for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                  "--window-size=1280,900", "--no-first-run", "--disable-extensions"):
            options.add_argument(a)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        service = Service(os.environ.get("TIDORA_CHROMEDRIVER", "/usr/bin/chromedriver"))
        self.driver = webdriver.Chrome(service=service, options=options)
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
            check()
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
        WebDriverWait(self.driver, 20).until(expected_conditions.staleness_of(old))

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
        try:
            walk.driver.save_screenshot(os.path.join(args.screens, "failed.png"))
        except Exception:
            pass
        return 1
    finally:
        walk.driver.quit()
    print(f"walk done: {walk.count} pages")
    return 0


if __name__ == "__main__":
    sys.exit(main())
