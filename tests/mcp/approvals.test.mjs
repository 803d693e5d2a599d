// Approvals are bound to the program that started the relay: the same announced name through
// another launcher is a new assistant, asked again.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, test } from 'node:test';

import { connectClient, Host, relay } from './support.mjs';

let host;

before(async () => {
    // The first question is allowed, the second refused.
    host = await Host.start({ answers: 'yes,no' });
});

after(async () => {
    await host?.stop();
});

test('each launching program is asked once, and a refusal leaves the other served', async () => {
    const first = await connectClient(host, { name: 'Approval Probe' });
    for (let call = 0; call < 2; ++call) {
        const found = await first.client.callTool({ name: 'find_clients', arguments: {} });
        assert.equal(found.isError, false, found.content[0].text);
    }
    const node = fs.realpathSync(process.execPath);
    assert.deepEqual((await host.status()).questions,
        [{ name: 'Approval Probe', program: node, access: 'everything' }]);

    // The shell runs the relay as a child and stays its parent.
    const second = await connectClient(host, {
        command: '/bin/sh', args: ['-c', '"$0"; exit $?', relay], name: 'Approval Probe',
    });
    const refused = await second.client.callTool({ name: 'find_clients', arguments: {} });
    assert.equal(refused.isError, true);
    assert.equal(refused.content[0].text, 'The user didn\'t allow Approval Probe to use Quillmoor. '
        + 'They can change that in Quillmoor › Settings › AI.');
    const again = await second.client.callTool({ name: 'get_money_overview', arguments: {} });
    assert.equal(again.isError, true, 'the answer is kept');

    const served = await first.client.callTool({ name: 'get_money_overview', arguments: {} });
    assert.equal(served.isError, false, served.content[0].text);
    assert.deepEqual((await host.status()).questions.map((question) => question.program),
        [node, fs.realpathSync('/bin/sh')]);

    await second.client.close();
    await first.client.close();
    await host.statusWhen((status) => status.connections === 0, 'both connections to close');
});
