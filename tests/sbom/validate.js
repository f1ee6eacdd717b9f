// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
// Validates CycloneDX 1.6 JSON documents with the CycloneDX library's strict validator, which
// checks them against the CycloneDX 1.6 JSON schema. Exits 1 on the first invalid one.
//   node validate.js FILE...
'use strict';
const fs = require('node:fs');
const { Validation } = require('@cyclonedx/cyclonedx-library');

async function main(files) {
  if (files.length === 0) throw new Error('usage: node validate.js FILE...');
  const validator = new Validation.JsonStrictValidator('1.6');  // the library's name of the version
  for (const file of files) {
    const errors = await validator.validate(fs.readFileSync(file, 'utf8'));
    if (errors !== null) {
      console.error(`${file}: not valid CycloneDX 1.6 JSON:\n${JSON.stringify(errors, null, 2)}`);
      process.exitCode = 1;
      return;
    }
    console.log(`${file}: valid CycloneDX 1.6 JSON (strict schema validation)`);
  }
}

main(process.argv.slice(2)).catch((err) => {
  console.error(err.message);
  process.exitCode = 1;
});
